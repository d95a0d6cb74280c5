// renderer_kind_test.cpp — the software renderers known by name, and the test context's own.
#include "shell/renderer_kind.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "tests/support/gl_test_context.h"

namespace {

TEST(RendererKind, SoftwareRenderersAreKnownByTheirNames) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 swrast", true},
      {"Mesa X11 Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(softwareRendererNamed(c.renderer), c.software) << (c.renderer ? c.renderer : "null");
}

// The GL tests run on Mesa's software renderer (scripts/test.sh sets LIBGL_ALWAYS_SOFTWARE).
TEST(RendererKind, TheTestContextIsTheSoftwareRenderer) {
  createTestGlContext();
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(rendererIsSoftware()) << renderer;
}

}  // namespace
