// ogg_writer.cpp — Ogg Vorbis encoding of the rendered soundtrack.
#include "tools/soundtrack/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>

namespace {

bool writePage(std::FILE* file, const ogg_page& page) {
  return std::fwrite(page.header, 1, page.header_len, file) == static_cast<size_t>(page.header_len) &&
         std::fwrite(page.body, 1, page.body_len, file) == static_cast<size_t>(page.body_len);
}

}  // namespace

bool writeOggVorbis(const char* path, const std::vector<float>& stereo) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "soundtrack: cannot write %s\n", path);
    return false;
  }
  vorbis_info info;
  vorbis_info_init(&info);
  // Quality 0.6 (about 190 kbit/s for stereo): transparent for synthesized material.
  if (vorbis_encode_init_vbr(&info, 2, 44100, 0.6f) != 0) {
    std::fprintf(stderr, "soundtrack: the Vorbis encoder refused 44100 Hz stereo\n");
    vorbis_info_clear(&info);
    std::fclose(file);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", "watched best in FULLQZ");
  vorbis_comment_add_tag(&comment, "BPM", "138");

  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x46514c5a);  // a fixed serial keeps the file the same on every build

  ogg_packet identification, comments, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
  ogg_stream_packetin(&stream, &identification);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  bool ok = true;
  // The headers end on a page of their own, as players expect the audio to start on a fresh page.
  while (ok && ogg_stream_flush(&stream, &page) != 0) ok = writePage(file, page);

  const size_t frames = stereo.size() / 2;
  const int blockFrames = 4096;
  size_t done = 0;
  bool ended = false;
  while (ok && !ended) {
    if (done < frames) {
      int count =
          static_cast<int>(frames - done < static_cast<size_t>(blockFrames) ? frames - done : blockFrames);
      float** buffer = vorbis_analysis_buffer(&dsp, count);
      for (int i = 0; i < count; ++i) {
        buffer[0][i] = stereo[2 * (done + i)];
        buffer[1][i] = stereo[2 * (done + i) + 1];
      }
      vorbis_analysis_wrote(&dsp, count);
      done += count;
    } else {
      vorbis_analysis_wrote(&dsp, 0);  // end of stream
    }
    while (ok && vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (ok && vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ok && ogg_stream_pageout(&stream, &page) != 0) {
          ok = writePage(file, page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  if (std::fclose(file) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "soundtrack: writing %s failed\n", path);
  return ok;
}
