// engine_fixture.h — test helpers: an engine emptied between tests, and show-description
// streams written from a readable description of nodes, clips, parameters and pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/dispatch.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "tests/engine/engine_reset.h"

class EngineTest : public testing::Test {
 protected:
  void SetUp() override { resetEngine(); }
  void TearDown() override { resetEngine(); }
};

// Adds a parameter with these defaults to the bank, as the loader does.
inline int addTestParameter(std::vector<float> defaults) {
  ParameterBank& bank = engine().parameters;
  ParameterDesc desc;
  desc.componentCount = static_cast<int>(defaults.size());
  bank.addParameter(desc);
  ParameterDesc& placed = bank.descriptors[bank.descriptors.count - 1];
  for (uint32_t c = 0; c < defaults.size(); ++c) {
    placed.defaults.push(defaults[c]);
    bank.current[static_cast<uint32_t>(placed.firstSlot) + c] = defaults[c];
    bank.previous[static_cast<uint32_t>(placed.firstSlot) + c] = defaults[c];
  }
  return static_cast<int>(bank.descriptors.count) - 1;
}

struct TestKey {
  float time;
  std::vector<float> values;
  uint8_t flags = 0;
};

inline Track makeTrack(int parameter, const std::vector<TestKey>& keys) {
  Track track;
  track.parameter = parameter;
  for (const TestKey& k : keys) {
    TrackKey key;
    key.time = k.time;
    key.flags = k.flags;
    for (float v : k.values) key.values.push(v);
    track.keys.push(key);
  }
  return track;
}

// A show description in readable form; streams() writes the four streams from it.
struct TestShow {
  struct TestTrack {
    int parameter;
    std::vector<float> times;                // clip-local, increasing
    std::vector<std::vector<float>> values;  // per key, one per component
    std::vector<uint8_t> flags;              // per key; written only for Hermite clips
  };
  struct TestClip {
    int blendMode = 0;
    int interpolation = 1;
    float start = 0.0f;
    float length = 1.0f;
    std::vector<TestTrack> tracks;
  };
  std::vector<int> nodeTypes;                             // node i owns clip i
  std::vector<std::vector<std::pair<int, int>>> links;    // per node
  std::vector<TestClip> clips;                            // node clips first
  std::vector<std::vector<float>> parameters;             // defaults; the size is the component count
  std::vector<std::vector<std::vector<uint8_t>>> images;  // per array, per layer: a picture file

  std::vector<uint16_t> records() const {
    std::vector<uint16_t> r;
    auto add = [&](size_t v) { r.push_back(static_cast<uint16_t>(v)); };
    add(nodeTypes.size());
    add(clips.size());
    add(parameters.size());
    for (int t : nodeTypes) add(static_cast<size_t>(t));
    for (const auto& p : parameters) add(p.size());
    for (const auto& c : clips) add(static_cast<size_t>(c.blendMode));
    for (const auto& c : clips) add(static_cast<size_t>(c.interpolation));
    for (const auto& c : clips) add(c.tracks.size());
    for (const auto& c : clips)
      for (const auto& t : c.tracks) add(static_cast<size_t>(t.parameter));
    for (const auto& c : clips)
      for (const auto& t : c.tracks) add(t.times.size());
    for (const auto& c : clips) {
      if (c.interpolation != 4) continue;
      for (const auto& t : c.tracks)
        for (size_t j = 0; j < t.times.size(); ++j) add(j < t.flags.size() ? t.flags[j] : 0);
    }
    add(images.size());
    for (size_t n = 0; n < nodeTypes.size(); ++n) add(n < links.size() ? links[n].size() : 0);
    for (size_t n = 0; n < links.size(); ++n)
      for (const auto& l : links[n]) add(static_cast<size_t>(l.first));
    for (size_t n = 0; n < links.size(); ++n)
      for (const auto& l : links[n]) add(static_cast<size_t>(l.second));
    return r;
  }

  std::vector<float> values() const {
    std::vector<float> v;
    float previousStart = 0.0f;
    for (const auto& c : clips) {
      v.push_back(c.start - previousStart);
      previousStart = c.start;
    }
    for (const auto& c : clips) v.push_back(c.length);
    for (const auto& c : clips)
      for (const auto& t : c.tracks) {
        float previous = 0.0f;
        for (float time : t.times) {
          v.push_back(time - previous);
          previous = time;
        }
      }
    for (const auto& c : clips)
      for (const auto& t : c.tracks)
        for (const auto& key : t.values) v.insert(v.end(), key.begin(), key.end());
    for (const auto& p : parameters) v.insert(v.end(), p.begin(), p.end());
    return v;
  }

  std::vector<uint32_t> imageSizes() const {
    std::vector<uint32_t> s;
    for (const auto& array : images) {
      s.push_back(static_cast<uint32_t>(array.size()));
      for (const auto& layer : array) s.push_back(static_cast<uint32_t>(layer.size()));
    }
    return s;
  }

  std::vector<uint8_t> png() const {
    std::vector<uint8_t> p;
    for (const auto& array : images)
      for (const auto& layer : array) p.insert(p.end(), layer.begin(), layer.end());
    return p;
  }
};

template <typename T>
std::vector<uint8_t> littleEndianBytes(const std::vector<T>& entries) {
  std::vector<uint8_t> bytes;
  for (const T& entry : entries) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &entry, sizeof(T));  // the test host is little-endian, like the streams
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
  }
  return bytes;
}

// Owns the four byte blocks that a ProjectStreams points into.
struct StreamBytes {
  std::vector<uint8_t> records, imageSizes, values, png;

  StreamBytes() = default;
  explicit StreamBytes(const TestShow& show)
      : records(littleEndianBytes(show.records())),
        imageSizes(littleEndianBytes(show.imageSizes())),
        values(littleEndianBytes(show.values())),
        png(show.png()) {}
  StreamBytes(const ProjectStreams& s)
      : records(s.records, s.records + s.recordBytes),
        imageSizes(s.imageSizes, s.imageSizes + s.imageSizeBytes),
        values(s.values, s.values + s.valueBytes),
        png(s.png, s.png + s.pngBytes) {}

  // Each block gets its own heap copy of exactly its length, so that a read past the end is
  // caught by the address sanitizer.
  ProjectStreams streams() const {
    ProjectStreams s;
    s.records = exact(records);
    s.recordBytes = static_cast<uint32_t>(records.size());
    s.imageSizes = exact(imageSizes);
    s.imageSizeBytes = static_cast<uint32_t>(imageSizes.size());
    s.values = exact(values);
    s.valueBytes = static_cast<uint32_t>(values.size());
    s.png = exact(png);
    s.pngBytes = static_cast<uint32_t>(png.size());
    return s;
  }

  void setRecord(uint32_t index, uint16_t value) { std::memcpy(records.data() + 2 * index, &value, 2); }
  uint16_t record(uint32_t index) const {
    uint16_t v;
    std::memcpy(&v, records.data() + 2 * index, 2);
    return v;
  }

 private:
  mutable std::vector<std::vector<uint8_t>> copies;
  const uint8_t* exact(const std::vector<uint8_t>& block) const {
    if (block.empty()) return nullptr;
    copies.emplace_back(block);
    return copies.back().data();
  }
};
