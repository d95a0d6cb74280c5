// window_proc.cpp — the window procedure of the show's window.
#include "platform/platform.h"
#include "player/show_main.h"

void windowProc(const PlatformMessage& message) {
  switch (message.kind) {
    case platformMessageDestroy:
      // Ends at once: the playback thread is not stopped and nothing is freed.
      platformPostQuitMessage(0);
      platformExitProcess(0);
    case platformMessageKeyDown:
      if (message.key == platformKeyEscape) platformPostQuitMessage(0);
      return;
    case platformMessageKeyUp:
      return;
    default:
      return;  // the platform does the default handling of every other message itself
  }
}
