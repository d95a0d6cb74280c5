// image_texture_test.cpp — title-card arrays decoded from memory, and the image-unit textures.
#define GL_GLEXT_PROTOTYPES 1
#include "gpu/image_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/gl_functions.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/gl_test_context.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// Encodes tightly packed RGBA rows as a PNG file in memory. The writer delivers its output in
// calls to the callback, and the context pointer carries the vector that each piece is appended
// to.
std::vector<uint8_t> pngFile(int width, int height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> file;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &file, width, height, 4, rgba.data(), width * 4);
  return file;
}

// A width x height RGBA picture whose pixel (x, y), row 0 first, is (x, y, seed, 255 - seed).
std::vector<uint8_t> pictureFile(int width, int height, uint8_t seed) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Coordinates are narrowed to a byte, so they repeat beyond 255. With seed 7, pixel (3, 0)
      // is (3, 0, 7, 248), and since PNG is lossless the tests can compare these bytes exactly.
      uint8_t p[4] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), seed,
                      static_cast<uint8_t>(255 - seed)};
      pixels.insert(pixels.end(), p, p + 4);
    }
  return pngFile(width, height, pixels);
}

// A width x 1 picture whose first `lit` columns are white and the rest black.
std::vector<uint8_t> stripeFile(int width, int lit) {
  std::vector<uint8_t> pixels;
  for (int x = 0; x < width; ++x) {
    uint8_t v = x < lit ? 255 : 0;
    uint8_t p[4] = {v, v, v, 255};
    pixels.insert(pixels.end(), p, p + 4);
  }
  return pngFile(width, 1, pixels);
}

// Layer 0 of the array on unit 0, drawn over the viewport with the screen position as the
// texture coordinate, so that a viewport narrower than the picture minifies it.
GLuint stretchProgram(float viewportWidth) {
  // Vertex numbers 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3): one triangle that covers the
  // whole viewport without any vertex buffer.
  static const char* vertex =
      "#version 430 compatibility\n"
      "void main() { gl_Position = vec4(vec2(gl_VertexID & 1, gl_VertexID >> 1) * 4.0 - 1.0, 0.0, 1.0); }\n";
  // Fragment coordinates lie at pixel centres, so a width of 2 gives the texture coordinates 0.25
  // and 0.75. The fixed 0.5 is the middle of a picture one row high.
  static const char* fragment =
      "#version 430 compatibility\n"
      "layout(binding = 0) uniform sampler2DArray pictures;\n"
      "layout(location = 0) uniform float width;\n"
      "out vec4 colour;\n"
      "void main() { colour = texture(pictures, vec3(gl_FragCoord.x / width, 0.5, 0.0)); }\n";
  GLuint program = gl.glCreateProgram();
  for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
    GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    gl.glAttachShader(program, shader);
  }
  gl.glLinkProgram(program);
  // The uniform call below writes to the current program, so the program has to be in use first.
  // It stays in use on return, ready for the caller's draw, and the caller deletes it.
  gl.glUseProgram(program);
  gl.glUniform1f(0, viewportWidth);
  return program;
}

// The size table and picture stream of one array, with cursors over exact-length copies.
struct ArrayStreams {
  std::vector<uint8_t> sizes, png;
  explicit ArrayStreams(const std::vector<std::vector<uint8_t>>& layers) {
    // The layers become the only image array of a test show, which lays out the size table and the
    // picture stream. Both are kept as vectors here, so they outlive the local show.
    TestShow show;
    show.images = {layers};
    sizes = littleEndianBytes(show.imageSizes());
    png = show.png();
  }
  // Cursors point into the vectors. Anything that grows `sizes` or `png` has to happen before a
  // cursor is taken, and the streams must outlive their cursors.
  StreamCursor sizeCursor() const { return {sizes.data(), sizes.data() + sizes.size()}; }
  StreamCursor pngCursor() const { return {png.data(), png.data() + png.size()}; }
};

// Loads array `index` from the streams with the given number of bytes cut off each end.
void loadShortened(const ArrayStreams& streams, uint32_t index, long sizeCut, long pngCut) {
  StreamCursor sizes = streams.sizeCursor(), png = streams.pngCursor();
  sizes.end -= sizeCut;
  png.end -= pngCut;
  ImageArray array;
  loadImageArray(&array, index, sizes, png);
}

class ImageTextures : public EngineTest {
 protected:
  void SetUp() override {
    // In this style each death test runs the test binary anew and repeats the test up to the
    // exiting statement. The child therefore creates its own GL context instead of using a forked
    // copy of the parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EngineTest::SetUp();
    createTestGlContext();
  }
  // Asks about the array bound on the active unit, so it describes a loaded array only while the
  // loader's binding is in place. The -1 start makes a query that writes nothing fail the
  // comparison.
  GLint arrayLevelParameter(GLenum name) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, name, &value);
    return value;
  }
  GLint arrayParameter(GLenum name) {
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, name, &value);
    return value;
  }
};

}  // namespace

TEST_F(ImageTextures, OnePictureBecomesAOneLayerOneLevelArrayWithTheFilesRowOrder) {
  ArrayStreams streams({pictureFile(8, 4, 7)});
  StreamCursor sizes = streams.sizeCursor(), png = streams.pngCursor();
  ImageArray array;
  loadImageArray(&array, 0, sizes, png);
  // Both cursors must stop exactly at the end: the array takes its whole size entry and every byte
  // of its picture, no more and no less.
  EXPECT_EQ(sizes.at, sizes.end);
  EXPECT_EQ(png.at, png.end);
  EXPECT_EQ(array.layerCount, 1);
  EXPECT_EQ(array.width, 8);
  EXPECT_EQ(array.height, 4);
  ASSERT_NE(array.texture, 0u);

  // The loader leaves the new array bound on unit 0. The parameter queries and glGetTexImage below
  // depend on that binding.
  GLint bound = 0, unit = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &bound);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  EXPECT_EQ(static_cast<GLuint>(bound), array.texture);
  EXPECT_EQ(unit, GL_TEXTURE0);
  EXPECT_EQ(arrayLevelParameter(GL_TEXTURE_WIDTH), 8);
  EXPECT_EQ(arrayLevelParameter(GL_TEXTURE_HEIGHT), 4);
  EXPECT_EQ(arrayLevelParameter(GL_TEXTURE_DEPTH), 1);
  EXPECT_EQ(arrayLevelParameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
  // The texture has a single immutable level, so the mipmapping minification filter checked next
  // has only level 0 to read.
  EXPECT_EQ(arrayParameter(GL_TEXTURE_IMMUTABLE_LEVELS), 1);
  EXPECT_EQ(arrayParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(arrayParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(arrayParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(arrayParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);

  // 8 x 4 pixels of 4 bytes are 128 bytes. A row of 32 bytes already meets the default pack
  // alignment of 4, so the rows follow each other without padding.
  std::vector<uint8_t> texels(8 * 4 * 4);
  glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // Byte 12 is pixel (3, 0), with red 3 and green 0. Byte 96 below is pixel (0, 3), with green 3,
  // blue 7 and alpha 255 - 7 = 248. A flipped picture would swap the two green values.
  const uint8_t* firstRowThirdPixel = &texels[4 * 3];
  const uint8_t* lastRowFirstPixel = &texels[4 * 8 * 3];
  EXPECT_EQ(firstRowThirdPixel[0], 3);
  EXPECT_EQ(firstRowThirdPixel[1], 0);
  EXPECT_EQ(lastRowFirstPixel[1], 3);
  EXPECT_EQ(lastRowFirstPixel[2], 7);
  EXPECT_EQ(lastRowFirstPixel[3], 248);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glDeleteTextures(1, &array.texture);
}

TEST_F(ImageTextures, AMinifiedPictureIsSampledFromLevelZeroOnly) {
  // Eight columns, three white, drawn two pixels wide: each pixel centre falls between two
  // columns of level 0. A level of 2x1 texels would have blended the first four columns into
  // grey (191); level 0 gives white for the first pixel and black for the second.
  ArrayStreams streams({stripeFile(8, 3)});
  StreamCursor sizes = streams.sizeCursor(), png = streams.pngCursor();
  ImageArray array;
  loadImageArray(&array, 0, sizes, png);
  GLuint program = stretchProgram(2);
  glViewport(0, 0, 2, 1);
  // With the depth test off, whatever the depth buffer holds cannot reject the triangle.
  glDisable(GL_DEPTH_TEST);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Pixel 0 samples at 0.25 x 8 = 2.0, halfway between the centres of columns 1 and 2, both white.
  // Pixel 1 samples at 6.0, between columns 5 and 6, both black. The limits below leave 5 steps
  // for rounding in the filter.
  TestPixel first = readPixel(0, 0), second = readPixel(1, 0);
  EXPECT_GE(first.r, 250) << int(first.r);
  EXPECT_LE(second.r, 5) << int(second.r);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // A program that is still current is only marked for deletion, so it is taken out of use first.
  gl.glUseProgram(0);
  gl.glDeleteProgram(program);
  glDeleteTextures(1, &array.texture);
}

TEST_F(ImageTextures, EachPictureIsItsOwnLayerAndTheCursorsAdvancePastTheArray) {
  ArrayStreams streams({pictureFile(4, 4, 1), pictureFile(4, 4, 2), pictureFile(4, 4, 3)});
  streams.sizes.insert(streams.sizes.end(), {9, 9, 9, 9});  // the next array's entry stays unread
  // Taken after the insert above, because growing the vector may move the bytes the cursors point
  // to.
  StreamCursor sizes = streams.sizeCursor(), png = streams.pngCursor();
  ImageArray array;
  loadImageArray(&array, 0, sizes, png);
  EXPECT_EQ(sizes.end - sizes.at, 4);
  EXPECT_EQ(png.at, png.end);
  EXPECT_EQ(array.layerCount, 3);
  EXPECT_EQ(arrayLevelParameter(GL_TEXTURE_DEPTH), 3);
  std::vector<uint8_t> texels(4 * 4 * 4 * 3);
  glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // A layer takes 4 x 4 x 4 = 64 bytes, and byte 2 of it is the blue of its first pixel, which is
  // the picture's seed. Bytes 2, 66 and 130 must read 1, 2 and 3.
  for (int layer = 0; layer < 3; ++layer) EXPECT_EQ(texels[static_cast<size_t>(layer) * 64 + 2], layer + 1);
  glDeleteTextures(1, &array.texture);
}

TEST_F(ImageTextures, APictureThatDoesNotDecodeStopsNamingTheArrayAndLayer) {
  std::vector<uint8_t> broken = pictureFile(4, 4, 1);
  // The first eight bytes, the PNG signature, stay intact; everything after them, the header chunk
  // included, is overwritten.
  for (size_t i = 8; i < broken.size(); ++i) broken[i] = 0x5A;
  // Layer 0 is a sound picture, so the message has to name the layer that failed and not just the
  // first one.
  ArrayStreams streams({pictureFile(4, 4, 1), broken});
  EXPECT_EXIT(loadShortened(streams, 2, 0, 0), testing::ExitedWithCode(1),
              "image array 2, layer 1: the picture does not decode");
}

TEST_F(ImageTextures, PicturesOfDifferentSizesInOneArrayStop) {
  // The first picture sets the size of the array, and the second is measured against it.
  ArrayStreams streams({pictureFile(4, 4, 1), pictureFile(8, 4, 1)});
  EXPECT_EXIT(loadShortened(streams, 0, 0, 0), testing::ExitedWithCode(1),
              "image array 0, layer 1: the picture is 8x4, but the array's pictures are 4x4");
}

TEST_F(ImageTextures, StreamsTooShortForTheArrayStop) {
  ArrayStreams streams({pictureFile(4, 4, 1)});
  // The size table is whole but the picture stream lacks its last byte, so the stated size reaches
  // one byte too far. The byte count is matched by pattern because it depends on the encoder.
  EXPECT_EXIT(loadShortened(streams, 4, 0, 1), testing::ExitedWithCode(1),
              "image array 4, layer 0: the picture of [0-9]+ bytes runs past the end");
  EXPECT_EXIT(loadShortened(streams, 4, 1, 0), testing::ExitedWithCode(1),
              "image array 4: the image size table ends before its layer sizes");
}

namespace {

// PNG stores its integers with the highest byte first: 5000, which is 0x1388, is appended as 00 00
// 13 88.
void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A PNG file of the given header (8-bit RGBA) whose picture data is `idat` in one chunk; the
// checksums are left 0, which the decoder does not read.
std::vector<uint8_t> statedPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& idat) {
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // A chunk is its length, four letters of type, the data and a checksum. The length counts the
  // data alone, and `type + 4` leaves out the string's terminator.
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    appendBigEndian(file, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    appendBigEndian(file, 0);
  };
  std::vector<uint8_t> header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  // After width and height come bit depth 8, colour type 6 (RGBA), and zeros for compression,
  // filter method and no interlacing: 13 bytes in all, as PNG requires of this chunk.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", idat);
  chunk("IEND", {});
  return file;
}

// A zlib stream that inflates to the given number of zero bytes. Zeros pack so tightly that a
// small picture file can stand for a large amount of decoded data.
std::vector<uint8_t> compressed(size_t zeroBytes) {
  std::vector<uint8_t> zeros(zeroBytes);
  int length = 0;
  unsigned char* data = stbi_zlib_compress(zeros.data(), static_cast<int>(zeros.size()), &length, 8);
  std::vector<uint8_t> out(data, data + length);
  // The compressor allocates the buffer and the caller owns it, so it is released with the
  // writer's own macro once its bytes are copied.
  STBIW_FREE(data);
  return out;
}

// A file that cannot be opened gives an empty vector, so callers have to check the size. The loop
// variable is an int because a byte of 0xFF must stay distinct from EOF.
std::vector<uint8_t> fileBytes(const char* path) {
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path, "rb")) {
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
  }
  return bytes;
}

}  // namespace

// Each is refused from what the pictures' headers state, before anything is decoded: none
// of them may cost more than its bound on the way.
TEST_F(ImageTextures, PicturesThatWouldCostMoreThanTheirBoundStopBeforeDecoding) {
  // The layer limit belongs to the driver, so the last case is built from the queried value plus
  // one instead of a fixed count.
  GLint maxLayers = 0;
  glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
  ASSERT_GT(maxLayers, 0);
  // A 364-byte picture found by fuzzing, whose chunk sizes made the decoder hold 2.4 GB.
  std::vector<uint8_t> found = fileBytes(SHOW_SOURCE_DIR "/tests/gpu/fixtures/found_picture_of_2_gb.png");
  // Stops the test here if the fixture is absent, which reads as 0 bytes. The first case's message
  // names the same 363 as the picture's end.
  ASSERT_EQ(found.size(), 363u);
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> layers;
    std::string message;
  };
  // The sums behind the messages: 5000 x 5000 x 4 is 100000000 bytes, above 64 MiB (67108864). A
  // 16x16 picture inflates to 16 rows of 1 filter byte and 64 colour bytes, 1040. A 4096x4096
  // layer is exactly 64 MiB and passes the picture bound, so 17 of them, 1140850688 bytes, are
  // refused by the array bound of 1073741824.
  const Case cases[] = {
      {"the found picture",
       {found},
       "image array 0, layer 0: the picture does not decode \\(the chunk at byte 290 states 1632323396 "
       "bytes, "
       "past the picture's end at 363 bytes\\)"},
      {"a picture larger than one picture may be",
       {statedPng(5000, 5000, compressed(64))},
       "image array 0, layer 0: the picture is 5000x5000 pixels: 100000000 bytes decoded, more than the 64 "
       "MiB one "
       "picture may take"},
      {"data inflating past its header",
       {statedPng(16, 16, compressed(1 << 20))},
       "image array 0, layer 0: the picture's data inflates to more than the 1040 bytes its 16x16 header "
       "states"},
      {"an array larger than an array may be",
       std::vector<std::vector<uint8_t>>(17, statedPng(4096, 4096, compressed(64))),
       "image array 0: its 17 layers of 4096x4096 take 1140850688 bytes decoded, more than the 1024 MiB one "
       "image array may take"},
      {"more layers than the GL holds",
       std::vector<std::vector<uint8_t>>(static_cast<size_t>(maxLayers) + 1, pictureFile(1, 1, 9)),
       "image array 0: " + std::to_string(maxLayers + 1) + " layers are more than the " +
           std::to_string(maxLayers) + " layers the GL's texture arrays hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArrayStreams streams(c.layers);
    EXPECT_EXIT(loadShortened(streams, 0, 0, 0), testing::ExitedWithCode(1), "^show: " + c.message);
  }
}

TEST_F(ImageTextures, TheImageUnitTexturesAreCreatedOnceAndBoundReadWrite) {
  createImageTextures();
  Engine& e = engine();
  GLuint first0 = e.imageUnit0Texture, first1 = e.imageUnit1Texture;
  ASSERT_NE(first0, 0u);
  ASSERT_NE(first1, 0u);
  // The second call must find the textures already made and keep their names.
  createImageTextures();
  EXPECT_EQ(e.imageUnit0Texture, first0);
  EXPECT_EQ(e.imageUnit1Texture, first1);
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);

  struct Expected {
    GLuint texture;
    GLint width, height, format;
  } expected[] = {{first0, 128, 128, GL_RGBA16F}, {first1, 512, 256, GL_R32I}};
  // These queries go through an ordinary 2D binding, which the creation above must have left at 0.
  for (const Expected& x : expected) {
    glBindTexture(GL_TEXTURE_2D, x.texture);
    GLint width = 0, height = 0, format = 0, value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, x.width);
    EXPECT_EQ(height, x.height);
    EXPECT_EQ(format, x.format);
    // Nearest filtering is a need for the integer texture: GL treats an integer format with a
    // linear filter as incomplete.
    for (GLenum name : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
      glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
      EXPECT_EQ(value, GL_NEAREST);
    }
    for (GLenum name : {GL_TEXTURE_WRAP_R, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
      glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
      EXPECT_EQ(value, GL_MIRRORED_REPEAT);
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);

  bindImageUnit0();
  bindImageUnit1();
  struct Unit {
    GLuint index, texture;
    GLint format;
  } units[] = {{0, first0, GL_RGBA16F}, {1, first1, GL_R32I}};
  for (const Unit& u : units) {
    // Level and layered start at -1 because 0 and GL_FALSE are the expected answers; from 0, a
    // query that wrote nothing would pass. The other three expect nonzero values and can start at
    // 0.
    GLint name = 0, access = 0, format = 0, level = -1, layered = -1;
    glGetIntegeri_v(GL_IMAGE_BINDING_NAME, u.index, &name);
    glGetIntegeri_v(GL_IMAGE_BINDING_ACCESS, u.index, &access);
    glGetIntegeri_v(GL_IMAGE_BINDING_FORMAT, u.index, &format);
    glGetIntegeri_v(GL_IMAGE_BINDING_LEVEL, u.index, &level);
    glGetIntegeri_v(GL_IMAGE_BINDING_LAYERED, u.index, &layered);
    EXPECT_EQ(static_cast<GLuint>(name), u.texture);
    EXPECT_EQ(access, GL_READ_WRITE);
    EXPECT_EQ(format, u.format);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(layered, GL_FALSE);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
