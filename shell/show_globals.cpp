// show_globals.cpp — storage of the spine's globals.
#include "shell/show_globals.h"

int renderWidth = 1280;
int renderHeight = 720;
int windowWidth = 1280;
int windowHeight = 720;
PlatformDeviceContext* deviceContext = nullptr;
float showTime = 0.0f;
int32_t frameIndex = 0;
