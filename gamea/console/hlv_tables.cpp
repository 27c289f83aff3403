// The build's address-model tables, assembled once from the lift manifest and
// the registered function rows.
#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_tables.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Turns the manifest and the registered function rows into one set of lookup tables. The manifest
// is included twice, first to declare the host arrays and then to fill kRows. hlv_tables_from_rows
// splits the rows by kind and ties each run to the object or array above it. Function rows are
// copied when a set is built, and hlv_build_tables builds its set once, so hlv_fns_add must come
// before that first call.
HLV_BEGIN

#define HLV_OBJ(usa, jpn, size)
#define HLV_BOBJ(usa, jpn, size)
#define HLV_RUN(off, width, count, stride)
#define HLV_NAT(usa, jpn, count, lift, host) extern void* host[];
#include "gamea/console/hlv_manifest.inc"
#undef HLV_OBJ
#undef HLV_BOBJ
#undef HLV_RUN
#undef HLV_NAT

namespace {
const hlv_manifest_row kRows[] = {
#define HLV_OBJ(usa, jpn, size) {'S', HLV_BY_BUILD(usa, jpn), size, 0, 0, nullptr},
#define HLV_BOBJ(usa, jpn, size) {'B', HLV_BY_BUILD(usa, jpn), size, 0, 0, nullptr},
#define HLV_RUN(off, width, count, stride) {'R', off, width, count, stride, nullptr},
#define HLV_NAT(usa, jpn, count, lift, host) {'N', HLV_BY_BUILD(usa, jpn), count, lift, 0, host},
#include "gamea/console/hlv_manifest.inc"
    {0, 0, 0, 0, 0, nullptr},
};

std::vector<hlv_fn_entry>& fn_rows() {
  // A function-local static is constructed on first use, so rows can be added even while other
  // globals are still being initialized.
  static std::vector<hlv_fn_entry> rows;
  return rows;
}
}  // namespace

void hlv_fns_add(const hlv_fn_entry* rows, u32 n) {
  fn_rows().insert(fn_rows().end(), rows, rows + n);
}

const hlv_tables* hlv_tables_from_rows(const hlv_manifest_row* rows, u32 n) {
  struct Built {
    std::vector<hlv_native> natives_v;
    std::vector<hlv_sym> syms_v, bsyms_v;
    std::vector<hlv_run> runs_v;
    std::vector<hlv_fn_entry> fns_v;
    hlv_tables t;
  };
  // Every set built stays reachable, and alive, for the process: callers keep
  // pointers into it, and threads may still read it while the process ends.
  static auto* kept = new std::vector<Built*>;
  auto* k = new Built{};
  kept->push_back(k);
  auto* natives = &k->natives_v;
  auto* syms = &k->syms_v;
  auto* bsyms = &k->bsyms_v;
  auto* runs = &k->runs_v;
  char open = 0;  // the kind of row that the next runs belong to
  for (u32 i = 0; i < n; ++i) {
    const hlv_manifest_row& r = rows[i];
    // The index that the row's first run will get. For rows S, R, R, N, R the object has first 0
    // and nruns 2, the pointer array first 2 and nruns 1.
    u32 first = u32(runs->size());
    if (r.kind == 'S') syms->push_back(hlv_sym{r.addr, r.a, first, 0});
    else if (r.kind == 'B') bsyms->push_back(hlv_sym{r.addr, r.a, first, 0});
    else if (r.kind == 'N') natives->push_back(hlv_native{r.host, r.addr, r.a, r.b, first, 0});
    if (r.kind != 'R') {
      open = r.kind;
      continue;
    }
    runs->push_back(hlv_run{r.addr, r.a, r.b, r.c});
    if (open == 'S') ++syms->back().nruns;
    else if (open == 'B') ++bsyms->back().nruns;
    else if (open == 'N') ++natives->back().nruns;
    else {
      fprintf(stderr, "hlv: manifest run before any object\n");
      abort();
    }
  }
  auto* fns = &k->fns_v;
  *fns = fn_rows();
  std::sort(fns->begin(), fns->end(), [](const hlv_fn_entry& x, const hlv_fn_entry& y) { return x.addr < y.addr; });
  // The data pointers are taken last, since a vector that still grows may move its elements.
  k->t = hlv_tables{natives->data(), u32(natives->size()), syms->data(), u32(syms->size()),
                    bsyms->data(), u32(bsyms->size()), runs->data(), u32(runs->size()),
                    fns->data(), u32(fns->size())};
  return &k->t;
}

const hlv_tables* hlv_build_tables() {
  // The closing row, which keeps kRows from being empty, is left out of the count.
  static const hlv_tables* t = hlv_tables_from_rows(kRows, u32(std::size(kRows) - 1));
  return t;
}

HLV_END
