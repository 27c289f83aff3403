// vx_liftgen MANIFEST OUTPUT [NAMESPACE]: writes the data-image lift routine
// and the three address maps that a lift manifest describes.
//
// Manifest lines (# starts a comment; addresses and sizes in C notation):
//   include PATH                       header declaring the native globals
//   data ADDR SIZE NAME                plain bytes, copied whole
//   bss ADDR SIZE NAME                 zero-initialised: mapped, not copied
//   ptrs ADDR NAME TARGET...           a table of pointers (0 for null)
//   record ADDR NAME FIELD...          a record widened field by field
//   records ADDR COUNT NAME FIELD...   an array of such records
//   fn ADDR NAME                       a routine of the function map
// A FIELD is NAME (a 32-bit word), NAME:SIZE (SIZE plain bytes) or
// NAME=TARGET (a 32-bit pointer; in records, TARGET|TARGET|... gives one per
// element). A TARGET is a C++ expression such as Routine, &g_var or
// g_table+4, or 0.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
const uint32_t kBase = 0x10077000u;
const uint32_t kSize = 0x45E00u;

struct Field {
  std::string name;
  uint32_t size = 4;               // release bytes
  std::vector<std::string> targets;  // empty: plain bytes
  uint32_t offset = 0;
};

struct Entry {
  std::string kind, name;
  uint32_t addr = 0, size = 0, count = 1;
  std::vector<std::string> targets;  // ptrs
  std::vector<Field> fields;         // record(s)
  int line = 0;
};

std::string s_file;
int s_line;

[[noreturn]] void fail(const std::string& what) {
  fprintf(stderr, "%s:%d: %s\n", s_file.c_str(), s_line, what.c_str());
  exit(1);
}

uint32_t number(const std::string& s) {
  char* end = nullptr;
  unsigned long long v = strtoull(s.c_str(), &end, 0);
  if (s.empty() || *end || v > 0xFFFFFFFFull) fail("not a 32-bit number: " + s);
  return uint32_t(v);
}

std::string ident(const std::string& s) {
  bool ok = !s.empty() && (isalpha((unsigned char)s[0]) || s[0] == '_');
  for (char c : s) ok = ok && (isalnum((unsigned char)c) || c == '_');
  if (!ok) fail("not a name: " + s);
  return s;
}

std::string target(const std::string& s) {
  if (s == "0") return "nullptr";
  bool ok = !s.empty();
  for (char c : s) ok = ok && (isalnum((unsigned char)c) || c == '_' || c == '&' || c == '+' || c == ':');
  if (!ok) fail("not a pointer target: " + s);
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  return out;
}

Field field(const std::string& word, uint32_t count) {
  Field f;
  size_t eq = word.find('='), colon = word.find(':');
  if (eq != std::string::npos) {
    f.name = ident(word.substr(0, eq));
    for (const std::string& t : split(word.substr(eq + 1), '|')) f.targets.push_back(target(t));
    if (f.targets.size() != 1 && f.targets.size() != count) fail("field " + f.name + " needs 1 or " + std::to_string(count) + " targets");
    f.targets.resize(count, f.targets[0]);
  } else if (colon != std::string::npos) {
    f.name = ident(word.substr(0, colon));
    f.size = number(word.substr(colon + 1));
    if (f.size == 0) fail("field " + f.name + " has no bytes");
  } else {
    f.name = ident(word);
  }
  return f;
}

void in_image(const Entry& e) {
  uint64_t end = uint64_t(e.addr) + e.size;
  if (e.addr < kBase || end > uint64_t(kBase) + kSize) fail(e.name + " does not lie inside the data image");
}

Entry parse(const std::vector<std::string>& w) {
  Entry e;
  e.kind = w[0];
  e.line = s_line;
  auto need = [&](size_t n) {
    if (w.size() < n) fail(e.kind + ": too few words");
  };
  if (e.kind == "data" || e.kind == "bss") {
    need(4);
    if (w.size() != 4) fail(e.kind + ": too many words");
    e.addr = number(w[1]);
    e.size = number(w[2]);
    e.name = ident(w[3]);
    if (e.kind == "data") in_image(e);
  } else if (e.kind == "ptrs") {
    need(4);
    e.addr = number(w[1]);
    e.name = ident(w[2]);
    for (size_t i = 3; i < w.size(); ++i) e.targets.push_back(target(w[i]));
    e.size = uint32_t(4 * e.targets.size());
    in_image(e);
  } else if (e.kind == "record" || e.kind == "records") {
    size_t first = e.kind == "record" ? 3 : 4;
    need(first + 1);
    e.addr = number(w[1]);
    if (e.kind == "records") e.count = number(w[2]);
    if (e.count == 0) fail("records: count 0");
    e.name = ident(w[first - 1]);
    uint32_t off = 0;
    for (size_t i = first; i < w.size(); ++i) {
      Field f = field(w[i], e.count);
      f.offset = off;
      off += f.size;
      e.fields.push_back(f);
    }
    e.size = off * e.count;
    in_image(e);
  } else if (e.kind == "fn") {
    need(3);
    if (w.size() != 3) fail("fn: too many words");
    e.addr = number(w[1]);
    e.name = ident(w[2]);
  } else {
    fail("unknown line kind: " + e.kind);
  }
  return e;
}

std::string hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

std::string voidp(const std::string& e) { return "const_cast<void*>(static_cast<const void*>(&" + e + "))"; }

void lift_fields(std::ostream& o, const Entry& e, const std::string& obj, const std::string& src, const std::string& ix) {
  for (const Field& f : e.fields) {
    std::string m = obj + "." + f.name;
    if (f.targets.empty()) {
      o << "    static_assert(sizeof " << m << " == " << f.size << ", \"" << e.name << "." << f.name << "\");\n";
      o << "    std::memcpy(&" << m << ", " << src << " + " << f.offset << ", " << f.size << ");\n";
    } else {
      o << "    " << m << " = k_" << f.name << ix << ";\n";
    }
  }
}

void lift(std::ostream& o, const Entry& e) {
  if (e.kind == "fn") return;
  uint32_t off = e.addr - kBase;
  o << "  // " << hex(e.addr) << " " << e.name << "\n";
  if (e.kind == "data" || e.kind == "bss") {
    o << "  static_assert(sizeof " << e.name << " == " << e.size << ", \"" << e.name << "\");\n";
    if (e.kind == "data")
      o << "  std::memcpy(&" << e.name << ", img + " << hex(off) << ", " << e.size << ");\n";
  } else if (e.kind == "ptrs") {
    o << "  static_assert(sizeof " << e.name << " / sizeof " << e.name << "[0] == " << e.targets.size() << ", \""
      << e.name << "\");\n";
    for (size_t i = 0; i < e.targets.size(); ++i) o << "  " << e.name << "[" << i << "] = " << e.targets[i] << ";\n";
  } else if (e.kind == "record" || e.kind == "records") {
    bool many = e.kind == "records";
    std::string elem = many ? e.name + "[i]" : e.name;
    std::string one = many ? e.name + "[0]" : e.name;
    o << "  {\n";
    if (many)
      o << "    static_assert(sizeof " << e.name << " / sizeof " << e.name << "[0] == " << e.count << ", \"" << e.name
        << "\");\n";
    for (const Field& f : e.fields) {
      if (f.targets.empty()) continue;
      o << "    static const decltype(" << one << "." << f.name << ") k_" << f.name << "[" << e.count << "] = {";
      for (size_t i = 0; i < f.targets.size(); ++i) o << (i ? ", " : "") << f.targets[i];
      o << "};\n";
    }
    uint32_t stride = e.size / e.count;
    if (many) {
      o << "    for (int i = 0; i < " << e.count << "; ++i) {\n";
      o << "    const uint8_t* s = img + " << hex(off) << " + i * " << stride << ";\n";
      lift_fields(o, e, elem, "s", "[i]");
      o << "    }\n";
    } else {
      o << "    const uint8_t* s = img + " << hex(off) << ";\n";
      lift_fields(o, e, elem, "s", "[0]");
    }
    o << "  }\n";
  }
}

void ptr_entries(std::ostream& o, const Entry& e) {
  if (e.kind == "ptrs") {
    for (size_t i = 0; i < e.targets.size(); ++i)
      o << "    {" << hex(e.addr + uint32_t(4 * i)) << ", " << voidp(e.name + "[" + std::to_string(i) + "]") << "},\n";
    return;
  }
  uint32_t stride = e.count ? e.size / e.count : 0;
  for (uint32_t i = 0; i < e.count; ++i)
    for (const Field& f : e.fields) {
      if (f.targets.empty()) continue;
      std::string m = e.kind == "records" ? e.name + "[" + std::to_string(i) + "]." + f.name : e.name + "." + f.name;
      o << "    {" << hex(e.addr + i * stride + f.offset) << ", " << voidp(m) << "},\n";
    }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: vx_liftgen MANIFEST OUTPUT [NAMESPACE]\n");
    return 2;
  }
  s_file = argv[1];
  std::ifstream in(argv[1]);
  if (!in) {
    fprintf(stderr, "vx_liftgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> includes;
  std::vector<Entry> entries;
  std::set<std::string> lifted, fns;
  std::string text;
  while (std::getline(in, text)) {
    ++s_line;
    text = text.substr(0, text.find('#'));
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    if (w[0] == "include") {
      if (w.size() != 2) fail("include: one path");
      includes.push_back(w[1]);
      continue;
    }
    Entry e = parse(w);
    std::set<std::string>& seen = e.kind == "fn" ? fns : lifted;
    if (!seen.insert(e.name).second) fail(e.name + " is listed twice");
    entries.push_back(e);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.addr < b.addr; });

  std::ostringstream o;
  o << "// Generated by vx_liftgen from " << argv[1] << "; do not edit.\n";
  o << "#include \"gameb/platform/datalift.h\"\n";
  for (const std::string& i : includes) o << "#include \"" << i << "\"\n";
  o << "\n#include <cstring>\n\nVX_NS_BEGIN\n";
  if (argc == 4) o << "namespace " << ident(argv[3]) << " {\n";
  o << "\nvoid vx_data_lift_run(const uint8_t* img) {\n";
  for (const Entry& e : entries) lift(o, e);
  o << "  (void)img;\n}\n\nextern const VxDumpMapEntry g_vxDumpMap[] = {\n";
  for (const Entry& e : entries)
    if (e.kind != "fn") o << "    {" << hex(e.addr) << ", " << voidp(e.name) << ", " << e.size << "},\n";
  o << "    {0, nullptr, 0},\n};\n\nextern const VxPtrMapEntry g_vxPtrMap[] = {\n";
  for (const Entry& e : entries) ptr_entries(o, e);
  o << "    {0, nullptr},\n};\n\nextern const VxFnMapEntry g_vxFnMap[] = {\n";
  for (const Entry& e : entries)
    if (e.kind == "fn") o << "    {" << hex(e.addr) << ", reinterpret_cast<VxFnAddr>(&" << e.name << ")},\n";
  o << "    {0, nullptr},\n};\n\n";
  if (argc == 4) o << "}  // namespace " << argv[3] << "\n";
  o << "VX_NS_END\n";

  std::string tmp = std::string(argv[2]) + ".tmp";
  std::ofstream out(tmp, std::ios::binary);
  out << o.str();
  out.close();
  if (!out || rename(tmp.c_str(), argv[2]) != 0) {
    fprintf(stderr, "vx_liftgen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
