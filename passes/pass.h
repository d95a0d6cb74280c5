// pass.h — the Pass base class every pass kind derives from, and the one full-screen draw.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/dyn_array.h"
#include "gpu/render_target.h"

// What a pass is built with; a field left zero takes its default. Kinds with a fixed shape
// document which fields they read.
struct PassDesc {
  int32_t program = 0;     // the program a program pass runs; 0: the scene sets it with setProgram
  float scale = 0;         // divisor of the render size; 0 means 1
  int colourCount = 0;     // colour outputs; 0: no target, the pass draws into the bound framebuffer
  bool mipmapped = false;  // the whole mip chain allocated now and rebuilt after every draw
  bool drawOnce = false;   // draws at its first run only
  bool withDepth = false;  // a depth attachment beside the colours
};

// One step of a pass pipeline: a target sized as a fraction of the render size, input textures
// bound to units 0, 1, 2 … when it draws, and five virtual operations in this slot order.
class Pass {
 public:
  // With colourCount 0 or less there is no target: the pass draws into whatever framebuffer is
  // bound when it runs. Every target is floatFormat (GL_RGBA16F, GL_DEPTH_COMPONENT32F).
  // The target is (width / scale) x (height / scale), each rounded to the nearest integer with
  // ties to even. The program is the kinds' business.
  Pass(int width, int height, const PassDesc& desc);

  virtual int32_t programIndex();                               // slot 0: 0
  virtual void setExtraUniform(int32_t location, float value);  // slot 1: nothing
  // Slot 2: nothing. time is the node-local time in beats; position is the pass's place in
  // its pipeline.
  virtual void execute(float time, int32_t position);
  virtual void setProgram(int32_t program);  // slot 3: nothing
  // Slot 4: stores the full render size and resizes the target to it divided by scale.
  virtual void resize(int32_t width, int32_t height);

  // Declared after the five operations so that they keep slots 0 to 4. The show never destroys
  // a pass; the destructor lets tests and temporary builds give back the GL objects.
  virtual ~Pass();

  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  // Binds the target (nothing without one, so the viewport already set stays).
  void begin();
  // Returns to the framebuffer and viewport current at begin, regenerates the mip chains when
  // mipmapped (on unit 0, left with nothing bound), and leaves GL_TEXTURE_2D of the active unit
  // bound to 0; the active unit stays.
  void end();

  void addInputsFrom(const Pass& other);  // every output of other, in order; none without a target
  void addInput(const Pass& other, int i);
  void clearInputs();  // releases the storage; room for one entry again

  int outputCount() const;  // 0 without a target
  GLuint output(int i) const;

  RenderTarget* target = nullptr;  // owned; none without colour outputs
  DynArray<GLuint> inputs;         // entry i is bound to texture unit i when the pass runs
  int32_t width = 0, height = 0;   // the full render size last built or resized for
  bool drawOnce = false;
  bool drawn = false;  // set by the kinds after drawing; never cleared
  bool mipmapped = false;
  float scale = 1;             // divisor of the render size
  bool setsPassIndex = false;  // the program learns its position at location 1023
};

// One triangle strip of three vertices with no attribute arrays: FullScreenVS turns it into one
// triangle that covers the viewport.
void drawFullScreen();
