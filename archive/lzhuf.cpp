// archive/lzhuf.cpp: the "-vn1-" codec.
//
// The bit stream is plain LZHUF: every parameter, table, tree rule and
// tie-break below is fixed by the format, so bodies written here decode with
// any decoder of the format and vice versa, byte for byte. The speed comes
// from the data layout (16-bit node indices, one linear output buffer that
// doubles as the decoder's window, a 64-bit bit buffer in both directions,
// eight-byte string comparison), from branch-free bookkeeping in the match
// search and from reusing the path a symbol was coded along for its tree
// update, never from changing a decision.
#include "archive/lzhuf.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "archive/crc.h"

namespace archive {
namespace {

constexpr int kN = kLzhufWindowBytes;
constexpr int kF = kLzhufLookaheadBytes;
constexpr int kT = kLzhufTreeNodes;
constexpr int kR = kLzhufRootNode;
constexpr int kCodes = kLzhufCodeCount;
constexpr int kWindowMask = kN - 1;
constexpr uint16_t kNil = kN;  // empty link in the search trees
constexpr int kFirstMatchSymbol = 256;
// A match of length L is sent as symbol L + kMatchSymbolBias (3 -> 256).
constexpr int kMatchSymbolBias = 256 - kLzhufThresholdBytes - 1;
constexpr int kPositionLowBits = 6;  // plain bits after the prefix code
constexpr size_t kIoBlockBytes = 4096;

// ---------------------------------------------------------------------------
// Position prefix code: the upper 6 bits of a match position get 3 to 8 bits.

struct PositionTables {
  std::array<uint8_t, 64> p_len{};   // code length of upper bits i
  std::array<uint8_t, 64> p_code{};  // the code, left-aligned in a byte
  std::array<uint8_t, 256> d_code{};  // upper bits whose code prefixes byte b
  std::array<uint8_t, 256> d_bits{};  // stream bits still to read after b
};

constexpr PositionTables MakePositionTables() {
  PositionTables t;
  // Number of upper-bit values with each code length 3..8.
  constexpr int kCountForLength[9] = {0, 0, 0, 1, 3, 8, 12, 24, 16};
  int index = 0;
  unsigned code = 0;
  int prev_len = 3;
  for (int len = 3; len <= 8; ++len) {
    for (int n = 0; n < kCountForLength[len]; ++n) {
      code <<= (len - prev_len);
      prev_len = len;
      t.p_len[index] = static_cast<uint8_t>(len);
      t.p_code[index] = static_cast<uint8_t>(code << (8 - len));
      ++code;
      ++index;
    }
  }
  for (int i = 0; i < 64; ++i) {
    const int span = 1 << (8 - t.p_len[i]);
    for (int b = t.p_code[i]; b < t.p_code[i] + span; ++b) {
      t.d_code[b] = static_cast<uint8_t>(i);
      t.d_bits[b] = static_cast<uint8_t>(t.p_len[i] - 2);
    }
  }
  return t;
}

constexpr PositionTables kPosition = MakePositionTables();
static_assert(kPosition.p_code[0] == 0x00 && kPosition.p_code[1] == 0x20 &&
              kPosition.p_code[4] == 0x50 && kPosition.p_code[5] == 0x58 &&
              kPosition.p_code[63] == 0xFF);
static_assert(kPosition.d_bits[31] == 1 && kPosition.d_bits[32] == 2 &&
              kPosition.d_bits[143] == 3 && kPosition.d_bits[144] == 4 &&
              kPosition.d_bits[239] == 5 && kPosition.d_bits[240] == 6);

// ---------------------------------------------------------------------------
// Adaptive Huffman tree over the 314 symbols.
//
// Nodes are kept in non-decreasing order of frequency by index; freq[kT] is a
// sentinel larger than any count. son[n] is the first child of an internal
// node (children n' and n' + 1) or kT + symbol for a leaf; prnt[kT + c] is
// the leaf holding symbol c.

struct TreeTables {
  std::array<uint16_t, kT + 1> freq{};
  std::array<uint16_t, kT> son{};
  std::array<uint16_t, kT + kCodes> prnt{};
};

constexpr TreeTables MakeStartTree() {
  TreeTables t;
  for (int c = 0; c < kCodes; ++c) {
    t.freq[c] = 1;
    t.son[c] = static_cast<uint16_t>(kT + c);
    t.prnt[kT + c] = static_cast<uint16_t>(c);
  }
  for (int i = 0, j = kCodes; j <= kR; i += 2, ++j) {
    t.freq[j] = static_cast<uint16_t>(t.freq[i] + t.freq[i + 1]);
    t.son[j] = static_cast<uint16_t>(i);
    t.prnt[i] = t.prnt[i + 1] = static_cast<uint16_t>(j);
  }
  t.freq[kT] = 0xFFFF;
  t.prnt[kR] = 0;
  return t;
}

constexpr TreeTables kStartTree = MakeStartTree();
static_assert(kStartTree.freq[kR] == kCodes);

class HuffmanTree {
 public:
  void Start() {
    std::memcpy(freq_, kStartTree.freq.data(), sizeof freq_);
    std::memcpy(son_, kStartTree.son.data(), sizeof son_);
    std::memcpy(prnt_, kStartTree.prnt.data(), sizeof prnt_);
  }

  // Counts one more occurrence of symbol c, swapping subtrees so that the
  // frequencies stay ordered; the swap partner is the last node of the run
  // of equal counts. path[0..count-1] is the symbol's leaf-to-root path
  // (path[count - 1] is the root), as found by the caller while coding it.
  // Until the first swap the nodes to count are exactly
  // that path, so the loads do not wait for one another; after a swap the
  // walk goes on through the parent links.
  void UpdateAlong(int c, const uint16_t* path, int count) {
    if (__builtin_expect(freq_[kR] == kLzhufMaxFrequency, 0)) {
      Rebuild();
      Climb(prnt_[c + kT]);
      return;
    }
    uint16_t* const freq = freq_;
    for (int d = 0; d < count; ++d) {
      const int n = path[d];
      const unsigned k = ++freq[n];
      if (__builtin_expect(k > freq[n + 1], 0)) {
        const int l = Swap(n, k);
        if (prnt_[l] != 0) Climb(prnt_[l]);
        return;
      }
    }
  }

  // The code of symbol c, right-aligned (the bit nearest the root highest),
  // and its length; path[0..length] receives the nodes from the leaf up to
  // the root. The tree is a Huffman tree for counts whose total stays at
  // most 0x8000 (below the 24th Fibonacci number), so a code has fewer than
  // 24 bits.
  void CodeOf(int c, uint32_t* code, int* length, uint16_t* path) const {
    uint32_t bits = 0;
    int len = 0;
    int k = prnt_[c + kT];
    do {
      path[len] = static_cast<uint16_t>(k);
      bits |= static_cast<uint32_t>(k & 1) << len;
      ++len;
      k = prnt_[k];
    } while (k != kR);
    path[len] = kR;
    *code = bits;
    *length = len;
  }

  const uint16_t* son() const { return son_; }

 private:
  // Counts one more occurrence at node c and at every node above it.
  void Climb(int c) {
    uint16_t* const freq = freq_;
    const uint16_t* const prnt = prnt_;
    do {
      const unsigned k = ++freq[c];
      if (k > freq[c + 1]) c = Swap(c, k);
      c = prnt[c];
    } while (c != 0);
  }

  // Node c has just been counted up to k, beyond its right neighbour: gives
  // it the place of l, the last node of the run of c's old count, by
  // exchanging their subtrees. Returns l, where the counting goes on.
  int Swap(int c, unsigned k) {
    uint16_t* const freq = freq_;
    uint16_t* const son = son_;
    uint16_t* const prnt = prnt_;
    int l = c + 1;
    while (k > freq[++l]) {
    }
    --l;
    freq[c] = freq[l];
    freq[l] = static_cast<uint16_t>(k);
    const int i = son[c];
    prnt[i] = static_cast<uint16_t>(l);
    if (i < kT) prnt[i + 1] = static_cast<uint16_t>(l);
    const int j = son[l];
    son[l] = static_cast<uint16_t>(i);
    prnt[j] = static_cast<uint16_t>(c);
    if (j < kT) prnt[j + 1] = static_cast<uint16_t>(c);
    son[c] = static_cast<uint16_t>(j);
    return l;
  }

  // Halves every leaf count (rounding up) and builds the internal nodes
  // again; a new internal node goes after every node of equal count.
  void Rebuild() {
    int j = 0;
    for (int i = 0; i < kT; ++i) {
      if (son_[i] >= kT) {
        freq_[j] = static_cast<uint16_t>((freq_[i] + 1) / 2);
        son_[j] = son_[i];
        ++j;
      }
    }
    for (int i = 0, n = kCodes; n < kT; i += 2, ++n) {
      const unsigned f = freq_[i] + freq_[i + 1];
      freq_[n] = static_cast<uint16_t>(f);
      int k = n - 1;
      while (f < freq_[k]) --k;
      ++k;
      const size_t moved = static_cast<size_t>(n - k) * sizeof(uint16_t);
      std::memmove(&freq_[k + 1], &freq_[k], moved);
      freq_[k] = static_cast<uint16_t>(f);
      std::memmove(&son_[k + 1], &son_[k], moved);
      son_[k] = static_cast<uint16_t>(i);
    }
    for (int i = 0; i < kT; ++i) {
      const int k = son_[i];
      prnt_[k] = static_cast<uint16_t>(i);
      if (k < kT) prnt_[k + 1] = static_cast<uint16_t>(i);
    }
  }

  uint16_t freq_[kT + 1];
  uint16_t son_[kT];
  uint16_t prnt_[kT + kCodes];
};

inline uint64_t LoadLittle64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

inline uint64_t LoadBig64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// One block of compressed or plain input, pulled through a source callback;
// shared by both directions of the codec.
struct InputBlock {
  uint8_t bytes[kIoBlockBytes];
  size_t pos = 0;
  size_t len = 0;
  bool done = false;  // the source delivered nothing more

  // Reads the next block; false at the end of the input or when the source
  // fails, whose status then goes to *status.
  bool Fill(const ByteSource& source, uint16_t* status) {
    if (done) return false;
    size_t count = 0;
    const uint16_t result = source.read(source.context, bytes, kIoBlockBytes, &count);
    if (result != kLzhufOk) {
      *status = result;
      return false;
    }
    if (count == 0) {
      done = true;
      return false;
    }
    pos = 0;
    len = count > kIoBlockBytes ? kIoBlockBytes : count;
    return true;
  }
};

// ---------------------------------------------------------------------------
// Encoder.

class Encoder {
 public:
  Encoder(ByteSource input, ByteSink output) : input_(input), output_(output) {}

  LzhufEncodeResult Run();

 private:
  // Number of equal leading bytes of the 60-byte strings at a and b, given
  // that their first `from` bytes are known to be equal; *a_greater tells
  // whether a's first unequal byte is the greater one.
  static int MatchLength(const uint8_t* a, const uint8_t* b, int from,
                         int* a_greater) {
    for (int i = from; i < kF; i += 8) {
      const uint64_t wa = LoadLittle64(a + i);
      const uint64_t wb = LoadLittle64(b + i);
      if (wa != wb) {
        const int n = i + std::countr_zero(wa ^ wb) / 8;
        // In big-endian order the first unequal byte decides the comparison.
        *a_greater = __builtin_bswap64(wa) > __builtin_bswap64(wb) ? 1 : 0;
        return n < kF ? n : kF;
      }
    }
    return kF;
  }

  // Inserts the string at r into its tree and leaves in match_length_ /
  // match_position_ the longest match on the search path, the nearest one
  // among equals. A full-length match replaces the old node.
  //
  // The strings in a tree never change while they are in it (the byte being
  // replaced is always past the end of every live string), so each tree is
  // ordered. Every node below the current one therefore lies between the
  // nearest nodes passed on the left and on the right, and shares with the
  // key at least the shorter of their common prefixes: the comparison can
  // start there and still yields the exact match length.
  void InsertNode(int r) {
    const uint8_t* const key = &text_[r];
    int p = kN + 1 + key[0];
    Rson(r) = Lson(r) = kNil;
    unsigned best = kWindowMask;  // rank of "no match, position 0", see below
    int left_prefix = 1;   // common prefix with the nearest smaller node
    int right_prefix = 1;  // ... and with the nearest greater node
    int go_right = 1;
    for (;;) {
      // Both children come in one load whose address depends only on p, so
      // it overlaps the string comparison that picks between them.
      uint32_t pair;
      std::memcpy(&pair, &kids_[2 * p], sizeof pair);
      const int shift =
          (std::endian::native == std::endian::little ? go_right : 1 - go_right) * 16;
      const int child = static_cast<int>((pair >> shift) & 0xFFFF);
      if (__builtin_expect(child == kNil, 0)) {
        kids_[2 * p + go_right] = static_cast<uint16_t>(r);
        dad_[r] = static_cast<uint16_t>(p);
        match_length_ = static_cast<int>(best >> 12);
        match_position_ = kWindowMask - (best & kWindowMask);
        return;
      }
      p = child;
      const int i = MatchLength(
          key, &text_[p],
          left_prefix < right_prefix ? left_prefix : right_prefix, &go_right);
      // The best match so far as one number: longer first, then nearer.
      // Keeping the maximum needs no branch that depends on the data.
      const unsigned here = static_cast<unsigned>(((r - p) & kWindowMask) - 1);
      const unsigned rank =
          (static_cast<unsigned>(i) << 12) | (kWindowMask - here);
      best = rank > best ? rank : best;
      if (i >= kF) break;
      if (go_right) {
        left_prefix = i;
      } else {
        right_prefix = i;
      }
    }
    match_length_ = kF;
    match_position_ = kWindowMask - (best & kWindowMask);
    dad_[r] = dad_[p];
    Lson(r) = Lson(p);
    Rson(r) = Rson(p);
    dad_[Lson(p)] = static_cast<uint16_t>(r);
    dad_[Rson(p)] = static_cast<uint16_t>(r);
    if (Rson(dad_[p]) == p) {
      Rson(dad_[p]) = static_cast<uint16_t>(r);
    } else {
      Lson(dad_[p]) = static_cast<uint16_t>(r);
    }
    dad_[p] = kNil;
  }

  void DeleteNode(int p) {
    if (dad_[p] == kNil) return;
    int q;
    if (Rson(p) == kNil) {
      q = Lson(p);
    } else if (Lson(p) == kNil) {
      q = Rson(p);
    } else {
      q = Lson(p);
      if (Rson(q) != kNil) {
        do {
          q = Rson(q);
        } while (Rson(q) != kNil);
        Rson(dad_[q]) = Lson(q);
        dad_[Lson(q)] = dad_[q];
        Lson(q) = Lson(p);
        dad_[Lson(p)] = static_cast<uint16_t>(q);
      }
      Rson(q) = Rson(p);
      dad_[Rson(p)] = static_cast<uint16_t>(q);
    }
    dad_[q] = dad_[p];
    if (Rson(dad_[p]) == p) {
      Rson(dad_[p]) = static_cast<uint16_t>(q);
    } else {
      Lson(dad_[p]) = static_cast<uint16_t>(q);
    }
    dad_[p] = kNil;
  }

  // Appends the low `length` bits of `code` (1 to 32), highest first.
  void PutBits(uint32_t code, int length) {
    bit_buffer_ = (bit_buffer_ << length) | code;
    bit_count_ += length;
    if (bit_count_ >= 32) {
      bit_count_ -= 32;
      const uint32_t word = static_cast<uint32_t>(bit_buffer_ >> bit_count_);
      uint8_t* const out = &out_[out_len_];
      out[0] = static_cast<uint8_t>(word >> 24);
      out[1] = static_cast<uint8_t>(word >> 16);
      out[2] = static_cast<uint8_t>(word >> 8);
      out[3] = static_cast<uint8_t>(word);
      out_len_ += 4;
      if (out_len_ >= kIoBlockBytes) FlushOutput();
    }
  }

  void EncodeSymbol(int c) {
    uint32_t code;
    int length;
    uint16_t path[kCodes];
    tree_.CodeOf(c, &code, &length, path);
    PutBits(code, length);
    tree_.UpdateAlong(c, path, length + 1);
  }

  void EncodePosition(unsigned position) {
    const unsigned upper = position >> kPositionLowBits;
    const int len = kPosition.p_len[upper];
    const uint32_t prefix = kPosition.p_code[upper] >> (8 - len);
    PutBits((prefix << kPositionLowBits) | (position & 0x3F),
            len + kPositionLowBits);
  }

  void FlushOutput() {
    if (out_len_ == 0 || status_ != kLzhufOk) return;
    status_ = output_.write(output_.context, out_, out_len_);
    code_size_ += static_cast<uint32_t>(out_len_);
    out_len_ = 0;
  }

  // Next input byte, or false at the end of the input or on a source error.
  bool NextByte(uint8_t* c) {
    if (in_.pos == in_.len && !FillInput()) return false;
    *c = in_.bytes[in_.pos++];
    return true;
  }

  bool FillInput() { return status_ == kLzhufOk && in_.Fill(input_, &status_); }

  ByteSource input_;
  ByteSink output_;
  uint16_t status_ = kLzhufOk;

  HuffmanTree tree_;
  int match_length_ = 0;
  unsigned match_position_ = 0;
  uint32_t code_size_ = 0;
  uint32_t text_size_ = 0;

  // Window plus the mirror of its first kF - 1 bytes, so that a 60-byte
  // comparison never wraps, plus slack for eight-byte loads. Bytes that the
  // format gives no start value (the look-ahead tail of a short input, the
  // mirror before its first write) start as 0.
  uint8_t text_[kN + kF - 1 + 8] = {};
  // Search-tree children, interleaved so that a comparison result picks
  // the next node without a branch: kids_[2 p] is the left child of p and
  // kids_[2 p + 1] the right one. Nodes kN + 1 + c are the tree roots.
  alignas(4) uint16_t kids_[2 * (kN + 257)];
  uint16_t dad_[kN + 1];

  uint16_t& Lson(int p) { return kids_[2 * p]; }
  uint16_t& Rson(int p) { return kids_[2 * p + 1]; }

  uint64_t bit_buffer_ = 0;  // pending bits in the low bit_count_ bits
  int bit_count_ = 0;

  InputBlock in_;
  uint8_t out_[kIoBlockBytes + 8];
  size_t out_len_ = 0;
};

LzhufEncodeResult Encoder::Run() {
  tree_.Start();
  for (int i = kN + 1; i <= kN + 256; ++i) Rson(i) = kNil;
  for (int i = 0; i <= kN; ++i) dad_[i] = kNil;

  int s = 0;
  int r = kLzhufStartPosition;
  std::memset(text_, kLzhufFillByte, static_cast<size_t>(r));
  int len = 0;
  uint8_t c;
  while (len < kF && NextByte(&c)) text_[r + len++] = c;
  text_size_ = static_cast<uint32_t>(len);
  for (int i = 1; i <= kF; ++i) InsertNode(r - i);
  InsertNode(r);

  do {
    if (match_length_ > len) match_length_ = len;
    if (match_length_ <= kLzhufThresholdBytes) {
      match_length_ = 1;
      EncodeSymbol(text_[r]);
    } else {
      EncodeSymbol(match_length_ + kMatchSymbolBias);
      EncodePosition(match_position_);
    }
    const int last = match_length_;
    int i = 0;
    for (; i < last && NextByte(&c); ++i) {
      DeleteNode(s);
      text_[s] = c;
      if (s < kF - 1) text_[s + kN] = c;
      s = (s + 1) & kWindowMask;
      r = (r + 1) & kWindowMask;
      InsertNode(r);
    }
    text_size_ += static_cast<uint32_t>(i);
    for (; i < last; ++i) {
      DeleteNode(s);
      s = (s + 1) & kWindowMask;
      r = (r + 1) & kWindowMask;
      if (--len != 0) InsertNode(r);
    }
  } while (len > 0 && status_ == kLzhufOk);

  if (status_ == kLzhufOk) {
    // The last byte is padded with zero bits.
    while (bit_count_ > 0) {
      const int take = bit_count_ >= 8 ? 8 : bit_count_;
      bit_count_ -= take;
      out_[out_len_++] = static_cast<uint8_t>(
          (bit_buffer_ >> bit_count_) << (8 - take));
      if (out_len_ >= kIoBlockBytes) FlushOutput();
    }
    FlushOutput();
  }
  return {status_, code_size_, text_size_};
}

// ---------------------------------------------------------------------------
// Decoder.
//
// Output goes into one linear buffer whose first kN bytes are the window
// history: a match copies from `distance` bytes back in the same buffer, so
// the window and the output block are the same memory. When the buffer runs
// full, its last kN bytes move to the front.

constexpr size_t kHistoryBytes = kN;
constexpr size_t kBlockBytes = 4096;       // deliver once this much waits
constexpr size_t kWorkBytes = 64 * 1024;   // output room before compaction
constexpr size_t kCopySlackBytes = 128;    // a match copy may write ahead
constexpr size_t kOutBufferBytes = kHistoryBytes + kWorkBytes + kCopySlackBytes;
// Bits kept available before each symbol: a code is shorter than 24 bits and
// a position takes at most 14.
constexpr int kRefillBits = 56;

class Decoder {
 public:
  Decoder(ByteSource input, ByteSink output) : input_(input), output_(output) {}

  LzhufDecodeResult Run(uint32_t unpacked_size);

 private:
  // Tops the bit buffer up to at least kRefillBits valid bits. Past the end
  // of the input it appends zero bytes and counts them in fake_bits_, so a
  // symbol that used them can be detected afterwards.
  void Refill() {
    if (in_.len - in_.pos >= 8) {
      bit_buffer_ |= LoadBig64(&in_.bytes[in_.pos]) >> bit_count_;
      const int bytes = (63 - bit_count_) >> 3;
      in_.pos += static_cast<size_t>(bytes);
      bit_count_ += bytes * 8;
      return;
    }
    while (bit_count_ <= kRefillBits) {
      uint64_t byte = 0;
      if (in_.pos < in_.len || FillInput()) {
        byte = in_.bytes[in_.pos++];
      } else {
        if (status_ != kLzhufOk) return;
        fake_bits_ += 8;
      }
      bit_buffer_ |= byte << (56 - bit_count_);
      bit_count_ += 8;
    }
  }

  bool FillInput() { return status_ == kLzhufOk && in_.Fill(input_, &status_); }

  void Consume(int bits) {
    bit_buffer_ <<= bits;
    bit_count_ -= bits;
  }

  // Hands out_[pending_, w) to the sink, cut at the unpacked size.
  void Deliver(size_t w) {
    size_t length = w - pending_;
    if (length > wanted_ - produced_) length = wanted_ - produced_;
    if (length > 0) {
      crc_ = Crc16Update(crc_, &out_[pending_], length);
      status_ = output_.write(output_.context, &out_[pending_], length);
      produced_ += length;
    }
    pending_ = w;
  }

  ByteSource input_;
  ByteSink output_;
  uint16_t status_ = kLzhufOk;

  HuffmanTree tree_;
  uint64_t bit_buffer_ = 0;  // valid bits left-aligned
  int bit_count_ = 0;
  int fake_bits_ = 0;

  size_t wanted_ = 0;
  size_t produced_ = 0;
  size_t pending_ = 0;  // first byte of out_ not yet delivered
  uint16_t crc_ = 0;

  InputBlock in_;
  uint8_t out_[kOutBufferBytes];
};

LzhufDecodeResult Decoder::Run(uint32_t unpacked_size) {
  tree_.Start();
  wanted_ = unpacked_size;
  // Window positions 4036..4095 have no start value in the format; they
  // come first in the history (the window position after 4095 is 0).
  constexpr size_t kUnsetBytes = kN - kLzhufStartPosition;
  std::memset(out_, 0, kUnsetBytes);
  std::memset(out_ + kUnsetBytes, kLzhufFillByte, kHistoryBytes - kUnsetBytes);
  size_t w = kHistoryBytes;
  pending_ = w;
  int64_t remaining = unpacked_size;
  const uint16_t* const son = tree_.son();

  do {
    Refill();
    if (status_ != kLzhufOk) break;
    // The nodes passed go into path[] from the root down, so that the
    // update can count them up without following the parent links.
    uint16_t path[kCodes];
    uint16_t* down = &path[kCodes - 1];
    *down = kR;
    int c = son[kR];
    while (c < kT) {
      const int node = c + static_cast<int>(bit_buffer_ >> 63);
      *--down = static_cast<uint16_t>(node);
      c = son[node];
      bit_buffer_ <<= 1;
      --bit_count_;
    }
    c -= kT;
    if (bit_count_ < fake_bits_) {
      status_ = kLzhufReadPastEnd;
      break;
    }
    tree_.UpdateAlong(c, down, static_cast<int>(&path[kCodes] - down));
    if (c < kFirstMatchSymbol) {
      out_[w++] = static_cast<uint8_t>(c);
      --remaining;
    } else {
      const int length = c - kMatchSymbolBias;
      const unsigned top = static_cast<unsigned>(bit_buffer_ >> 56);
      const int bits = 8 + kPosition.d_bits[top];
      const unsigned low =
          static_cast<unsigned>(bit_buffer_ >> (64 - bits)) & 0x3F;
      Consume(bits);
      if (bit_count_ < fake_bits_) {
        status_ = kLzhufReadPastEnd;
        break;
      }
      const size_t distance =
          ((static_cast<size_t>(kPosition.d_code[top]) << kPositionLowBits) |
           low) + 1;
      uint8_t* dst = &out_[w];
      const uint8_t* src = dst - distance;
      if (distance >= 8) {
        // Eight bytes at a time stay exact while the source runs at least
        // eight bytes behind; the copy may write up to 7 bytes ahead.
        for (int i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
      } else {
        for (int i = 0; i < length; ++i) dst[i] = src[i];
      }
      w += static_cast<size_t>(length);
      remaining -= length;
    }
    if (w - pending_ >= kBlockBytes) {
      Deliver(w);
      if (status_ != kLzhufOk) break;
      if (w >= kHistoryBytes + kWorkBytes - kBlockBytes) {
        std::memmove(out_, &out_[w - kHistoryBytes], kHistoryBytes);
        w = kHistoryBytes;
        pending_ = w;
      }
    }
  } while (remaining > 0);

  if (status_ == kLzhufOk) Deliver(w);
  return {status_, static_cast<uint32_t>(produced_), crc_};
}

}  // namespace

LzhufEncodeResult LzhufEncode(ByteSource input, ByteSink output) noexcept {
  std::unique_ptr<Encoder> encoder(new (std::nothrow) Encoder(input, output));
  if (!encoder) return {kLzhufOutOfMemory, 0, 0};
  return encoder->Run();
}

LzhufDecodeResult LzhufDecode(ByteSource input, uint32_t unpacked_size,
                              ByteSink output) noexcept {
  std::unique_ptr<Decoder> decoder(new (std::nothrow) Decoder(input, output));
  if (!decoder) return {kLzhufOutOfMemory, 0, 0};
  return decoder->Run(unpacked_size);
}

namespace {

struct MemorySource {
  const std::vector<uint8_t>& data;
  size_t pos = 0;
  uint16_t operator()(uint8_t* buffer, size_t capacity, size_t* count) {
    size_t n = data.size() - pos;
    if (n > capacity) n = capacity;
    if (n > 0) std::memcpy(buffer, data.data() + pos, n);
    pos += n;
    *count = n;
    return kLzhufOk;
  }
};

struct MemorySink {
  std::vector<uint8_t>* out;
  uint16_t operator()(const uint8_t* bytes, size_t length) {
    out->insert(out->end(), bytes, bytes + length);
    return kLzhufOk;
  }
};

}  // namespace

uint16_t LzhufEncodeBuffer(const std::vector<uint8_t>& input,
                           std::vector<uint8_t>* output) {
  output->clear();
  MemorySource source{input};
  MemorySink sink{output};
  return LzhufEncode(SourceOf(source), SinkOf(sink)).status;
}

uint16_t LzhufDecodeBuffer(const std::vector<uint8_t>& input,
                           uint32_t unpacked_size, std::vector<uint8_t>* output) {
  output->clear();
  output->reserve(unpacked_size);
  MemorySource source{input};
  MemorySink sink{output};
  return LzhufDecode(SourceOf(source), unpacked_size, SinkOf(sink)).status;
}

}  // namespace archive
