// The formatted-print engine. Integers and texts follow C's rules; floats are
// converted from their exact binary value (a double's decimal expansion is
// finite), rounded half to even at the requested digit, as the C library
// does, so the text never depends on the machine.
#include <climits>
#include <cstring>

#include "platform/sdk/sdk.h"

namespace sdk {
namespace {

// ---- output -----------------------------------------------------------------
struct out {
  char* buf;
  size_t cap;
  size_t n;
};

void put(out& o, char c) {
  if (o.n + 1 < o.cap) o.buf[o.n] = c;
  o.n++;
}
void put_n(out& o, const char* s, size_t len) {
  for (size_t i = 0; i < len; i++) put(o, s[i]);
}
void put_rep(out& o, char c, long count) {
  for (long i = 0; i < count; i++) put(o, c);
}

struct spec {
  bool minus = false, plus = false, space = false, alt = false, zero = false;
  long width = 0;
  long prec = -1;  // -1: none given
  char len = 0;    // 'H' hh, 'h', 'l', 'q' ll, 'j', 'z', 't', 'L'
  char conv = 0;
};

// One field: prefix (sign, 0x), zeros, body, trailing zeros and suffix (an
// exponent), justified within the width.
void field(out& o, const spec& s, const char* prefix, long zeros, const char* body, long blen, bool zero_pad,
           long tzeros = 0, const char* suffix = "", long slen = 0) {
  const long plen = static_cast<long>(std::strlen(prefix));
  const long fill = s.width - (plen + zeros + blen + tzeros + slen);
  if (fill > 0 && !s.minus && zero_pad) zeros += fill;
  if (fill > 0 && !s.minus && !zero_pad) put_rep(o, ' ', fill);
  put_n(o, prefix, plen);
  put_rep(o, '0', zeros);
  put_n(o, body, blen);
  put_rep(o, '0', tzeros);
  put_n(o, suffix, slen);
  if (fill > 0 && s.minus) put_rep(o, ' ', fill);
}

// ---- integers -----------------------------------------------------------------
void integer(out& o, const spec& s, uint64_t mag, bool neg) {
  const bool is_signed = s.conv == 'd' || s.conv == 'i';
  const unsigned base = s.conv == 'o' ? 8 : (s.conv == 'x' || s.conv == 'X' || s.conv == 'p') ? 16 : 10;
  const char* digits = s.conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char tmp[24];
  long n = 0;
  for (uint64_t v = mag; v; v /= base) tmp[sizeof tmp - 1 - n++] = digits[v % base];
  long prec = s.prec < 0 ? 1 : s.prec;
  if (s.alt && base == 8 && prec <= n) prec = n + 1;  // a leading 0
  if (s.alt && base == 8 && mag == 0 && prec == 0) prec = 1;
  const char* prefix = "";
  if (is_signed) prefix = neg ? "-" : s.plus ? "+" : s.space ? " " : "";
  if (base == 16 && mag != 0 && (s.alt || s.conv == 'p')) prefix = s.conv == 'X' ? "0X" : "0x";
  const long zeros = prec > n ? prec - n : 0;
  field(o, s, prefix, zeros, tmp + sizeof tmp - n, n, s.zero && s.prec < 0);
}

// ---- exact decimal digits of a double ---------------------------------------------
// Little-endian 32-bit words.
struct big {
  uint32_t w[40];
  int n;
};

uint32_t big_divmod(big& b, uint32_t d) {
  uint64_t r = 0;
  for (int i = b.n - 1; i >= 0; i--) {
    const uint64_t cur = r << 32 | b.w[i];
    b.w[i] = static_cast<uint32_t>(cur / d);
    r = cur % d;
  }
  while (b.n > 0 && b.w[b.n - 1] == 0) b.n--;
  return static_cast<uint32_t>(r);
}

void big_mul(big& b, uint32_t m) {
  uint64_t carry = 0;
  for (int i = 0; i < b.n; i++) {
    const uint64_t cur = static_cast<uint64_t>(b.w[i]) * m + carry;
    b.w[i] = static_cast<uint32_t>(cur);
    carry = cur >> 32;
  }
  if (carry) b.w[b.n++] = static_cast<uint32_t>(carry);
}

void big_set(big& b, uint64_t v, int shift) {
  std::memset(b.w, 0, sizeof b.w);
  const int q = shift / 32, r = shift % 32;
  const unsigned __int128 x = static_cast<unsigned __int128>(v) << r;
  b.w[q] = static_cast<uint32_t>(x);
  b.w[q + 1] = static_cast<uint32_t>(x >> 32);
  b.w[q + 2] = static_cast<uint32_t>(x >> 64);
  b.n = q + 3;
  while (b.n > 0 && b.w[b.n - 1] == 0) b.n--;
}

// The significant digits of |v| one by one (zeros once they run out), with
// v = 0.d1 d2 d3 ... x 10^exp.
class digit_gen {
 public:
  int exp = 1;

  explicit digit_gen(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    const int be = static_cast<int>(bits >> 52 & 0x7FF);
    uint64_t mant = bits & ((uint64_t(1) << 52) - 1);
    if (be) mant |= uint64_t(1) << 52;
    const int e2 = (be ? be : 1) - 1075;  // |v| = mant x 2^e2
    if (mant == 0) return;                // zero: every digit 0, exp 1
    if (e2 >= 0) {
      big ip;
      big_set(ip, mant, e2);
      int chunks = 0;
      uint32_t parts[40];
      while (ip.n > 0) parts[chunks++] = big_divmod(ip, 1000000000u);
      for (int c = chunks - 1; c >= 0; c--) put_chunk(parts[c], c == chunks - 1);
      kbits_ = 0;
    } else {
      kbits_ = -e2;
      uint64_t ipart = kbits_ < 64 ? mant >> kbits_ : 0;
      big_set(frac_, kbits_ < 64 ? mant & ((uint64_t(1) << kbits_) - 1) : mant, 0);
      if (ipart) {
        const uint32_t hi = static_cast<uint32_t>(ipart / 1000000000u);
        const uint32_t lo = static_cast<uint32_t>(ipart % 1000000000u);
        if (hi) put_chunk(hi, true);
        put_chunk(lo, hi == 0);
      }
    }
    exp = ilen_;
    if (ilen_ == 0) {  // skip the fraction's leading zeros
      int z = 0;
      for (int d = frac_digit(); d == 0; d = frac_digit()) z++;
      exp = -z;
      pending_ = true;
    }
  }

  int next() {
    if (ipos_ < ilen_) return ipart_[ipos_++] - '0';
    if (pending_) {
      pending_ = false;
      return last_;
    }
    return frac_digit();
  }

  // Whether any digit after the ones taken is non-zero.
  bool rest_nonzero() const {
    for (int i = ipos_; i < ilen_; i++)
      if (ipart_[i] != '0') return true;
    if (pending_) return true;
    for (int i = cpos_; i < 9; i++)
      if (chunk_[i] != '0') return true;
    return frac_.n > 0;
  }

 private:
  char ipart_[320];
  int ilen_ = 0, ipos_ = 0;
  big frac_{};  // the fraction is frac_ / 2^kbits_
  int kbits_ = 0;
  char chunk_[9];
  int cpos_ = 9;
  bool pending_ = false;
  int last_ = 0;

  void put_chunk(uint32_t v, bool first) {
    char t[9];
    for (int i = 8; i >= 0; i--, v /= 10) t[i] = static_cast<char>('0' + v % 10);
    int i = 0;
    if (first)
      while (i < 8 && t[i] == '0') i++;
    for (; i < 9; i++) ipart_[ilen_++] = t[i];
  }

  int frac_digit() {
    if (cpos_ == 9) {
      if (frac_.n == 0) return 0;
      big_mul(frac_, 1000000000u);
      const int q = kbits_ / 32, r = kbits_ % 32;
      const uint64_t lo = q < frac_.n ? frac_.w[q] : 0;
      const uint64_t hi = q + 1 < frac_.n ? frac_.w[q + 1] : 0;
      uint32_t v = static_cast<uint32_t>(((hi << 32 | lo) >> r) & 0x3FFFFFFFu);
      if (q < frac_.n) frac_.w[q] &= r ? (uint32_t(1) << r) - 1 : 0;
      for (int i = q + 1; i < frac_.n; i++) frac_.w[i] = 0;
      if (frac_.n > q + 1) frac_.n = q + 1;
      while (frac_.n > 0 && frac_.w[frac_.n - 1] == 0) frac_.n--;
      for (int i = 8; i >= 0; i--, v /= 10) chunk_[i] = static_cast<char>('0' + v % 10);
      cpos_ = 0;
    }
    last_ = chunk_[cpos_++] - '0';
    return last_;
  }
};

// Precision beyond which every digit of a double is an exact zero (a double
// has at most 1,074 fraction digits and fewer than 800 significant ones).
constexpr long kMaxPrec = 1100;
constexpr int kMaxDigits = 320 + kMaxPrec + 4;

// keep significant digits of g, rounded half to even, into d (as values
// 0..9); returns how many were written. A carry out of the first digit makes
// the result 1 followed by zeros and raises *exp.
int take(digit_gen& g, long keep, char* d, int* exp) {
  if (keep < 0) return 0;  // below half of the last place: zero
  for (long i = 0; i < keep; i++) d[i] = static_cast<char>(g.next());
  const int r = g.next();
  const bool sticky = g.rest_nonzero();
  const bool odd = keep > 0 && (d[keep - 1] & 1);
  if (!(r > 5 || (r == 5 && (sticky || odd)))) return static_cast<int>(keep);
  long i = keep - 1;
  while (i >= 0 && d[i] == 9) d[i--] = 0;
  if (i >= 0) {
    d[i]++;
    return static_cast<int>(keep);
  }
  d[0] = 1;
  (*exp)++;
  return keep > 0 ? static_cast<int>(keep) : 1;
}

// Digits 0.d x 10^exp written positionally: integer part, then frac digits.
long fixed_text(char* t, const char* d, int n, int exp, long frac, bool point) {
  long k = 0;
  if (exp <= 0) t[k++] = '0';
  for (int p = 0; p < exp; p++) t[k++] = static_cast<char>('0' + (p < n ? d[p] : 0));
  if (point) t[k++] = '.';
  for (long j = 0; j < frac; j++) {
    const long p = exp + j;
    t[k++] = static_cast<char>('0' + (p >= 0 && p < n ? d[p] : 0));
  }
  return k;
}

long exp_text(char* t, const char* d, int n, int exp, long frac, bool point, bool upper) {
  long k = 0;
  t[k++] = static_cast<char>('0' + (n > 0 ? d[0] : 0));
  if (point) t[k++] = '.';
  for (long j = 1; j <= frac; j++) t[k++] = static_cast<char>('0' + (j < n ? d[j] : 0));
  int e = exp - 1;
  t[k++] = upper ? 'E' : 'e';
  t[k++] = e < 0 ? '-' : '+';
  if (e < 0) e = -e;
  char ed[4];
  int m = 0;
  do {
    ed[m++] = static_cast<char>('0' + e % 10);
    e /= 10;
  } while (e);
  if (m < 2) ed[m++] = '0';
  while (m) t[k++] = ed[--m];
  return k;
}

// Drops the trailing zeros of the fraction (and a bare point) for %g,
// keeping an exponent that follows.
long strip_zeros(char* t, long k) {
  long m = 0;
  while (m < k && (t[m] | 0x20) != 'e') m++;
  if (!std::memchr(t, '.', m)) return k;
  long e = m;
  while (e > 0 && t[e - 1] == '0') e--;
  if (e > 0 && t[e - 1] == '.') e--;
  std::memmove(t + e, t + m, k - m);
  return e + (k - m);
}

void floating(out& o, const spec& s, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  const bool neg = bits >> 63;
  const bool upper = s.conv == 'F' || s.conv == 'E' || s.conv == 'G';
  const char* prefix = neg ? "-" : s.plus ? "+" : s.space ? " " : "";
  if ((bits >> 52 & 0x7FF) == 0x7FF) {
    const bool nan = bits & ((uint64_t(1) << 52) - 1);
    const char* body = nan ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    field(o, s, prefix, 0, body, 3, false);
    return;
  }
  const long prec = s.prec < 0 ? 6 : s.prec;
  const long p = prec > kMaxPrec ? kMaxPrec : prec;  // digits past this are zeros
  char d[kMaxDigits];
  char t[kMaxDigits + 16];
  digit_gen g(v);
  int exp = g.exp;
  long k;
  const char c = static_cast<char>(s.conv | 0x20);
  if (c == 'f') {
    const int n = take(g, exp + p, d, &exp);
    k = fixed_text(t, d, n, exp, p, p > 0 || s.alt);
  } else if (c == 'e') {
    const int n = take(g, p + 1, d, &exp);
    k = exp_text(t, d, n, exp, p, p > 0 || s.alt, upper);
  } else {  // 'g'
    const long sig = p == 0 ? 1 : p;
    const int n = take(g, sig, d, &exp);
    const int x = exp - 1;
    if (sig > x && x >= -4)
      k = fixed_text(t, d, n, x + 1, sig - 1 - x, sig - 1 - x > 0 || s.alt);
    else
      k = exp_text(t, d, n, x + 1, sig - 1, sig > 1 || s.alt, upper);
    if (!s.alt) k = strip_zeros(t, k);
  }
  // The zeros of a precision past the limit go before the exponent.
  const char* ep = c == 'f' ? nullptr : static_cast<const char*>(std::memchr(t, upper ? 'E' : 'e', k));
  const long tail = ep ? k - (ep - t) : 0;
  const long tz = c == 'g' && !s.alt ? 0 : prec - p;
  field(o, s, prefix, 0, t, k - tail, s.zero, tz, ep ? ep : "", tail);
}

// ---- arguments ----------------------------------------------------------------
int64_t signed_arg(char len, va_list& ap) {
  switch (len) {
    case 'H': return static_cast<signed char>(va_arg(ap, int));
    case 'h': return static_cast<short>(va_arg(ap, int));
    case 'l': return va_arg(ap, long);
    case 'q': return va_arg(ap, long long);
    case 'j': return va_arg(ap, intmax_t);
    case 'z':
    case 't': return va_arg(ap, ptrdiff_t);
    default: return va_arg(ap, int);
  }
}

uint64_t unsigned_arg(char len, va_list& ap) {
  switch (len) {
    case 'H': return static_cast<unsigned char>(va_arg(ap, unsigned));
    case 'h': return static_cast<unsigned short>(va_arg(ap, unsigned));
    case 'l': return va_arg(ap, unsigned long);
    case 'q': return va_arg(ap, unsigned long long);
    case 'j': return va_arg(ap, uintmax_t);
    case 'z': return va_arg(ap, size_t);
    case 't': return static_cast<uint64_t>(va_arg(ap, ptrdiff_t));
    default: return va_arg(ap, unsigned);
  }
}

long number(const char*& f) {
  long v = 0;
  while (*f >= '0' && *f <= '9') {
    if (v < INT_MAX / 10) v = v * 10 + (*f - '0');
    f++;
  }
  return v;
}

// Reads one conversion after its '%'; false when it is not one the engine knows.
bool parse(const char*& f, spec& s, va_list& ap) {
  for (;; f++) {
    if (*f == '-') s.minus = true;
    else if (*f == '+') s.plus = true;
    else if (*f == ' ') s.space = true;
    else if (*f == '#') s.alt = true;
    else if (*f == '0') s.zero = true;
    else break;
  }
  if (*f == '*') {
    f++;
    s.width = va_arg(ap, int);
    if (s.width < 0) {
      s.minus = true;
      s.width = -s.width;
    }
  } else {
    s.width = number(f);
  }
  if (*f == '.') {
    f++;
    if (*f == '*') {
      f++;
      const int p = va_arg(ap, int);
      s.prec = p < 0 ? -1 : p;
    } else {
      s.prec = number(f);
    }
  }
  switch (*f) {
    case 'h': s.len = f[1] == 'h' ? 'H' : 'h'; f += f[1] == 'h' ? 2 : 1; break;
    case 'l': s.len = f[1] == 'l' ? 'q' : 'l'; f += f[1] == 'l' ? 2 : 1; break;
    case 'j': case 'z': case 't': case 'L': s.len = *f++; break;
    default: break;
  }
  s.conv = *f;
  if (!s.conv || !std::strchr("diouxXcspfFeEgG%", s.conv)) return false;
  if ((s.conv == 'c' || s.conv == 's') && s.len) return false;  // wide characters are not handled
  f++;
  return true;
}

void convert(out& o, spec& s, va_list& ap) {
  switch (s.conv) {
    case '%': put(o, '%'); return;
    case 'd':
    case 'i': {
      const int64_t v = signed_arg(s.len, ap);
      integer(o, s, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), v < 0);
      return;
    }
    case 'o': case 'u': case 'x': case 'X': integer(o, s, unsigned_arg(s.len, ap), false); return;
    case 'c': {
      const char c = static_cast<char>(va_arg(ap, int));
      field(o, s, "", 0, &c, 1, false);
      return;
    }
    case 's': {
      const char* str = va_arg(ap, const char*);
      if (!str) str = "(null)";
      long n = 0;
      while ((s.prec < 0 || n < s.prec) && str[n]) n++;
      field(o, s, "", 0, str, n, false);
      return;
    }
    case 'p': {
      const void* p = va_arg(ap, const void*);
      if (!p) {
        field(o, s, "", 0, "(nil)", 5, false);
        return;
      }
      integer(o, s, reinterpret_cast<uintptr_t>(p), false);
      return;
    }
    default: {
      const double v = s.len == 'L' ? static_cast<double>(va_arg(ap, long double)) : va_arg(ap, double);
      floating(o, s, v);
      return;
    }
  }
}

}  // namespace

int vformat(char* buf, size_t cap, const char* fmt, va_list ap) {
  out o{buf, cap, 0};
  va_list args;
  va_copy(args, ap);
  for (const char* f = fmt; *f;) {
    if (*f != '%') {
      put(o, *f++);
      continue;
    }
    const char* start = f++;
    spec s;
    if (parse(f, s, args)) {
      convert(o, s, args);
    } else {  // copied as it stands, through its last character
      if (*f) f++;
      put_n(o, start, f - start);
    }
  }
  va_end(args);
  if (cap) buf[o.n < cap ? o.n : cap - 1] = 0;
  return o.n > INT_MAX ? INT_MAX : static_cast<int>(o.n);
}

int format(char* buf, size_t cap, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = vformat(buf, cap, fmt, ap);
  va_end(ap);
  return n;
}

}  // namespace sdk
