// swap_record_shim.c — preloaded into the player by the start-up test: every buffer swap is
// written to the file SHOW_TEST_SWAP_RECORD as one line "milliseconds loading black lit", read
// from the back buffer just before it is presented: the time since the process started;
// whether the GL state is the one the loading screen leaves (no program, texture unit 0 selected
// and no 2D texture on it), which a show frame, ending in its passes, does not; whether the
// whole picture is black; and how many of the loading bar's 115 segments are lit.
// Recording stops after the show's first 20 frames.
#define _GNU_SOURCE
#include <GL/gl.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { width = 1280, height = 720, segments = 115, showFrames = 20 };

static FILE* record;
static struct timespec started;
static int framesOfTheShow;
static unsigned char pixels[width * height * 4];

__attribute__((constructor)) static void openRecord(void) {
  clock_gettime(CLOCK_MONOTONIC, &started);
  const char* path = getenv("SHOW_TEST_SWAP_RECORD");
  if (path) record = fopen(path, "w");
}

static void writeLine(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  double ms = (now.tv_sec - started.tv_sec) * 1000.0 + (now.tv_nsec - started.tv_nsec) / 1e6;
  GLint program = 0, unit = 0, texture = 0;
  glGetIntegerv(0x8B8D /* GL_CURRENT_PROGRAM */, &program);
  glGetIntegerv(0x84E0 /* GL_ACTIVE_TEXTURE */, &unit);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  int loading = program == 0 && unit == 0x84C0 /* GL_TEXTURE0 */ && texture == 0;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  int black = 1;
  for (long i = 0; i < (long)width * height && black; ++i)
    if (pixels[i * 4] | pixels[i * 4 + 1] | pixels[i * 4 + 2]) black = 0;
  // The bar is lit from the left; the almost-black message cuts into it, so its length is the
  // rightmost segment with any lit pixel where the segment shows alone (x 244 + 7i to 250 + 7i,
  // rows 349 to 362 from the top).
  int lit = 0;
  for (int i = 0; i < segments; ++i)
    for (int y = height - 1 - 362; y <= height - 1 - 349; ++y)
      for (int x = 244 + 7 * i; x < 251 + 7 * i; ++x)
        if (pixels[((long)y * width + x) * 4] > 150) lit = i + 1;
  fprintf(record, "%.1f %d %d %d\n", ms, loading, black, lit);
  fflush(record);
  if (!loading) framesOfTheShow += 1;
}

typedef void (*SwapFunction)(void*);

void SDL_GL_SwapWindow(void* window) {
  static SwapFunction next;
  if (!next) next = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (record && framesOfTheShow < showFrames) writeLine();
  next(window);
}
