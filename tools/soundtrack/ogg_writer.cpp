// ogg_writer.cpp — Ogg Vorbis encoding of interleaved samples, in memory or into a file.
#include "tools/soundtrack/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>

namespace {

// Turns interleaved float samples into a complete Ogg Vorbis stream in memory and writes it to a
// file. encodeVorbis sends the header packets through the Ogg stream, then feeds the samples in
// blocks to the encoder, whose packets are gathered into pages that land in one byte vector.
// writeOggVorbis encodes everything before it opens the file, so a refused format leaves the path
// untouched.
void appendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> encodeVorbis(const std::vector<float>& interleaved, const VorbisFormat& format) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  // On refusal just info has been set up, so it alone is cleared; the empty result is the caller's
  // error signal.
  if (vorbis_encode_init_vbr(&info, format.channels, format.rate, format.quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  for (const VorbisTag& tag : format.tags) vorbis_comment_add_tag(&comment, tag.name, tag.value);

  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, static_cast<int>(format.serial));

  ogg_packet identification, comments, codebooks;
  // Vorbis decoders need these three packets first and in this order: identification, comments,
  // codebooks.
  vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
  ogg_stream_packetin(&stream, &identification);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  // The headers end on a page of their own, as players expect the audio to start on a fresh page.
  while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);

  const size_t channels = static_cast<size_t>(format.channels);
  const size_t frames = interleaved.size() / channels;
  const size_t blockFrames = 4096;
  size_t done = 0;
  bool ended = false;
  while (!ended) {
    if (done < frames) {
      // The last block may be short: 10000 frames go in as 4096, 4096 and 1808.
      size_t count = frames - done < blockFrames ? frames - done : blockFrames;
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < channels; ++c) buffer[c][i] = interleaved[(done + i) * channels + c];
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      done += count;
    } else {
      // Zero samples make the encoder flush what it holds and mark its last packet; the outer loop
      // runs until the page with that mark comes out.
      vorbis_analysis_wrote(&dsp, 0);  // end of stream
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        // Unlike the flush above, pageout waits until a page is full or the stream ends, which
        // keeps page overhead low.
        while (ogg_stream_pageout(&stream, &page) != 0) {
          appendPage(out, page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }
  // Torn down in reverse order of setup, as the block refers to dsp and dsp to info.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

bool writeOggVorbis(const char* path, const std::vector<float>& stereo) {
  VorbisFormat format;
  format.tags = {{"TITLE", "watched best in FULLQZ"}, {"BPM", "138"}};
  std::vector<uint8_t> bytes = encodeVorbis(stereo, format);
  if (bytes.empty()) {
    std::fprintf(stderr, "soundtrack: the Vorbis encoder refused 44100 Hz stereo\n");
    return false;
  }
  std::FILE* file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "soundtrack: cannot write %s\n", path);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only on closing, so a failure here counts as a failed write.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "soundtrack: writing %s failed\n", path);
  return ok;
}
