/*
 * Runs FcInit on its own thread from construction; Wait joins it, returning at once without
 * fontconfig.
 */
#include "platform/uFontSettings.h"

#if TAKTOLA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

TFontSettingsReadAhead::TFontSettingsReadAhead() {
#if TAKTOLA_HAVE_FONTCONFIG
  FThread = std::jthread([] { FcInit(); });
#endif
}

void TFontSettingsReadAhead::Wait() {
  if (FThread.joinable()) FThread.join();
}
