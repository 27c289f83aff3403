// Builds a small resource library: an MZ stub, a PE header with one
// section, and a resource tree with string-table blocks of 16 strings.
#pragma once

#include "tests/gameb/platform/le_bytes.h"

#include <map>
#include <string>

struct PeBuilder {
  std::map<int, std::u16string> strings;  // by string id
  uint32_t section_va = 0x1000, section_raw = 0x200;
  uint32_t res_rva = 0x1000;     // where the header says the resource directory is
  uint16_t sections = 1;
  bool type_as_data = false;     // the string-table type entry is a data entry
  bool lang_as_dir = false;      // the language entry is a subdirectory
  uint32_t stretch_last = 0;     // added to the last string's length in its block

  Bytes build() const {
    Bytes f(section_raw, 0);
    f[0] = 'M';
    f[1] = 'Z';
    const uint32_t h = 64;
    put32(f, 60, h);
    f[h] = 'P';
    f[h + 1] = 'E';
    put16(f, h + 6, sections);
    put16(f, h + 20, 224);
    put32(f, h + 136, res_rva);
    const uint32_t s = h + 24 + 224;

    std::map<int, std::vector<int>> blocks;  // block id -> string ids
    for (const auto& [id, text] : strings) blocks[id / 16 + 1].push_back(id);

    Bytes r;  // the resource section, offsets from its start
    auto dir = [&](size_t at, uint16_t ids) {
      put16(r, at + 12, 0);
      put16(r, at + 14, ids);
    };
    dir(0, 1);
    const size_t type_dir = 24;
    put32(r, 16, 6);
    put32(r, 20, uint32_t(type_dir) | (type_as_data ? 0 : 0x80000000u));
    dir(type_dir, uint16_t(blocks.size()));
    size_t at = type_dir + 16 + 8 * blocks.size();
    size_t i = 0;
    for (const auto& [block, ids] : blocks) {
      const size_t lang_dir = at, data = at + 24;
      put32(r, type_dir + 16 + 8 * i, uint32_t(block));
      put32(r, type_dir + 20 + 8 * i, uint32_t(lang_dir) | 0x80000000u);
      dir(lang_dir, 1);
      put32(r, lang_dir + 16, 0x409);
      put32(r, lang_dir + 20, uint32_t(data) | (lang_as_dir ? 0x80000000u : 0));
      size_t text_at = data + 16;
      size_t n = text_at;
      for (int k = 0; k < 16; ++k) {
        int id = (block - 1) * 16 + k;
        auto it = strings.find(id);
        std::u16string t = it == strings.end() ? u"" : it->second;
        put16(r, n, uint32_t(t.size()) + (k == 15 ? stretch_last : 0));
        n += 2;
        for (char16_t c : t) {
          put16(r, n, c);
          n += 2;
        }
      }
      put32(r, data, section_va + uint32_t(text_at));
      put32(r, data + 4, uint32_t(n - text_at));
      at = n;
      ++i;
    }
    put32(f, s + 8, uint32_t(r.size()));
    put32(f, s + 12, section_va);
    put32(f, s + 16, uint32_t(r.size()));
    put32(f, s + 20, section_raw);
    f.resize(section_raw);
    f.insert(f.end(), r.begin(), r.end());
    return f;
  }
};
