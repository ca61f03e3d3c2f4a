// fontconfig's settings read on a second core while the toolkit's application object is
// made, instead of by the first text the main window lays out: parsing its XML files is a
// quarter of the start-up's work. It is the call the toolkit makes itself, which then finds
// the settings read.
#pragma once

#include <thread>

class TFontSettingsReadAhead {
 public:
  TFontSettingsReadAhead();  // before the application object
  // Waits for the read. Call it before anything sets an environment variable: fontconfig
  // and its XML parser read the environment without a lock, and a setenv that adds a
  // variable may free the array they are reading. (Removing one, as the toolkit's X11
  // start-up does, only moves pointers that stay valid.)
  void Wait();

 private:
  std::jthread FThread;
};
