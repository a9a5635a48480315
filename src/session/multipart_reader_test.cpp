#include "session/multipart_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "session/multipart_header.h"

namespace session {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

const std::string kBoundary = "--tavikboundary";
const std::string kResponse =
    "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=" + kBoundary + "\r\n\r\n";

// One part as the cameras write it: boundary line, headers, picture, CR LF.
std::string Part(const std::string& picture, bool with_length = true,
                 std::string length_key = "Content-length:") {
  std::string p = kBoundary + "\r\nContent-Type: image/jpeg\r\n";
  if (with_length) p += length_key + " " + std::to_string(picture.size()) + "\r\n";
  return p + "\r\n" + picture + "\r\n";
}

// The picture the reader hands on for `picture`: its bytes, the CR LF, the
// boundary and the first byte after it.
// What follows the last part in a live stream: the next part's beginning. A
// part with a known length needs 6 bytes beyond its boundary.
const std::string kNextPart = kBoundary + "\r\nContent-Type: image/jpeg\r\n";

std::string HandedOn(const std::string& picture) { return picture + "\r\n" + kBoundary + "\r"; }

std::string Jpeg(size_t n, uint8_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed) & 0xFF);
  s[0] = char(0xFF), s[1] = char(0xD8);
  // Keep the sample free of the stream's own markers.
  for (size_t i = 0; i + 1 < n; ++i)
    if (s[i] == '\r' || s[i] == '-' || s[i] == 'i') s[i] = 'x';
  return s;
}

struct Outcome {
  std::vector<std::string> pictures;
  std::vector<size_t> dropped;
  std::vector<std::string> date_lines;
  bool reconnect = false;
  bool operator==(const Outcome&) const = default;
};

// Feeds the stream in the given chunk sizes (cycled), as the stream thread
// feeds each receive.
Outcome Feed(const std::string& stream, const std::vector<size_t>& chunks) {
  MultipartReader r;
  r.Reset();
  r.RequestSent();
  Outcome out;
  size_t pos = 0, c = 0;
  while (pos < stream.size() && !out.reconnect) {
    size_t n = std::min(chunks[c++ % chunks.size()], stream.size() - pos);
    r.Feed(Bytes(stream).subspan(pos, n), [&](const MultipartReader::Event& ev) {
      using K = MultipartReader::Event;
      if (ev.kind == K::kPicture)
        out.pictures.emplace_back(reinterpret_cast<const char*>(ev.picture.data()), ev.picture.size());
      if (ev.kind == K::kDropped) out.dropped.push_back(ev.length);
      if (ev.kind == K::kHeader && ev.header.date_line) out.date_lines.push_back(*ev.header.date_line);
      if (ev.kind == K::kReconnect) out.reconnect = true;
      return ev.kind != K::kReconnect;
    });
    pos += n;
  }
  return out;
}

TEST(MultipartReader, CutsPicturesAtTheBoundaryWithAndWithoutLength) {
  std::string a = Jpeg(3000, 1), b = Jpeg(200, 2), c = Jpeg(5000, 3);
  std::string stream = kResponse + Part(a) + Part(b, false) + Part(c, true, "Content-Length:") + kNextPart;
  for (std::vector<size_t> chunks : {std::vector<size_t>{1u << 20}, {1}, {1600}, {7, 1, 300}}) {
    Outcome o = Feed(stream, chunks);
    ASSERT_EQ(o.pictures.size(), 3u) << chunks[0];
    EXPECT_TRUE(o.pictures[0] == HandedOn(a));
    EXPECT_TRUE(o.pictures[1] == HandedOn(b));
    EXPECT_TRUE(o.pictures[2] == HandedOn(c));
  }
}

TEST(MultipartReader, RandomChunkSizesGiveTheSamePictures) {
  std::mt19937 rng(1234);
  std::string stream = kResponse;
  std::vector<std::string> expected;
  for (int i = 0; i < 30; ++i) {
    std::string pic = Jpeg(101 + rng() % 20000, uint8_t(i));
    pic[pic.size() / 2] = '\0';  // zero bytes are searched like any other
    stream += Part(pic, i % 3 != 0);
    expected.push_back(HandedOn(pic));
  }
  stream += kNextPart;
  for (int round = 0; round < 20; ++round) {
    std::vector<size_t> chunks;
    for (int i = 0; i < 50; ++i) chunks.push_back(1 + rng() % (round % 2 ? 40 : 4000));
    Outcome o = Feed(stream, chunks);
    EXPECT_TRUE(o.pictures == expected) << "round " << round << ": " << o.pictures.size() << " pictures";
  }
}

// Whatever the first block says, the outcome is the one of the stream fed
// one byte at a time, for every split. A first block without "200" is data
// in the response phase and is then read again as a part header, with the
// parts after it.
TEST(MultipartReader, AnyFirstBlockGivesTheSameOutcomeForEverySplit) {
  const std::string boundary_line = "Content-Type: multipart/x-mixed-replace;boundary=" + kBoundary + "\r\n";
  struct Case {
    const char* name;
    std::string first_block;
    size_t pictures;  // fed one byte at a time
  } cases[] = {
      {"status 200", kResponse, 3},
      {"no status line, image in it", "Server: image maker\r\n" + boundary_line + "\r\n", 3},
      {"no 200, no image", "HTTP/1.0 302 Found\r\n" + boundary_line + "\r\n", 0},
      {"status without 200, image in it", "HTTP/1.0 302 Found\r\nX: image\r\n" + boundary_line + "\r\n", 0},
      {"blank line close to the start", "ab\r\n\r\nServer: image\r\n" + boundary_line + "\r\n", 3},
  };
  std::mt19937 rng(99);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stream =
        c.first_block + Part(Jpeg(3000, 1)) + Part(Jpeg(20000, 2), false) + Part(Jpeg(40000, 3)) + kNextPart;
    const Outcome want = Feed(stream, {1});
    EXPECT_EQ(want.pictures.size(), c.pictures);
    std::vector<std::vector<size_t>> splits = {{stream.size()}, {16384}, {1600}, {2}, {3, 1, 4000}};
    for (int i = 0; i < 8; ++i) {
      std::vector<size_t> chunks;
      for (int j = 0; j < 40; ++j) chunks.push_back(1 + rng() % (i % 2 ? 50 : 9000));
      splits.push_back(chunks);
    }
    for (const auto& chunks : splits) {
      const Outcome got = Feed(stream, chunks);
      EXPECT_TRUE(got == want) << "chunks of " << chunks[0] << ": " << got.pictures.size() << " pictures, "
                               << got.dropped.size() << " dropped";
    }
  }
}

// A boundary that is complete while too few bytes lie beyond the scan
// position for a step (here a one-byte boundary right after a blank line
// that moved the scan position on) is cut at the first step that can run,
// whether the bytes come one by one or all at once.
TEST(MultipartReader, BoundaryCompleteBeforeAStepCanRunIsCutAtThatStep) {
  const std::string stream =
      "200Content-Type:multipart/x-mixed-replace;boundary=\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  const Outcome want = Feed(stream, {1});
  EXPECT_EQ(want.dropped, (std::vector<size_t>{3}));
  for (size_t chunk : {size_t(2), size_t(5), stream.size()}) {
    const Outcome got = Feed(stream, {chunk});
    EXPECT_EQ(got.dropped, want.dropped) << "chunks of " << chunk;
  }
}

TEST(MultipartReader, RandomStreamsKeepTheInvariants) {
  // Noise sprinkled with the stream's own tokens, in random chunks: no read
  // outside the buffer (the sanitizer builds watch), pictures only within
  // 101..149999 bytes, and never more held than the limit plus one chunk.
  const char* tokens[] = {"\r\n\r\n",
                          "image",
                          "200",
                          "HTTP",
                          "401",
                          "Content-length: ",
                          "Content-length: 0",
                          "Content-length: -7",
                          "Content-length: 99999999999",
                          "Date: 2004-11-05 12:34:56 O_1",
                          "Content-Type: multipart/x-mixed-replace;boundary=",
                          "--b",
                          "\r\n",
                          "\0"};
  std::mt19937 rng(77);
  for (int round = 0; round < 30; ++round) {
    std::string stream = round % 2 ? kResponse : "";
    while (stream.size() < 300000) {
      if (rng() % 4 == 0)
        stream += tokens[rng() % (sizeof tokens / sizeof *tokens)];
      else
        stream += std::string(1 + rng() % 300, char(rng()));
      if (rng() % 50 == 0) stream += std::to_string(rng() % 2000);
    }
    MultipartReader r;
    r.Reset();
    r.RequestSent();
    for (size_t pos = 0; pos < stream.size();) {
      size_t n = std::min<size_t>(1 + rng() % 5000, stream.size() - pos);
      bool go_on = r.Feed(Bytes(stream).subspan(pos, n), [&](const MultipartReader::Event& ev) {
        if (ev.kind == MultipartReader::Event::kPicture) {
          EXPECT_GE(ev.picture.size(), MultipartReader::kMinPicture);
          EXPECT_LE(ev.picture.size(), MultipartReader::kMaxPicture);
        }
        return true;
      });
      pos += n;
      EXPECT_LE(r.held(), MultipartReader::kCollectLimit + 5000);
      if (!go_on || r.OverLimit()) {  // the stream thread reconnects
        r.Reset();
        r.RequestSent();
      }
    }
  }
}

TEST(MultipartReader, HandsOnFrom101BytesAndDropsShorterParts) {
  // The handed-on length is the picture + CR LF + boundary + 1.
  size_t overhead = 2 + kBoundary.size() + 1;
  std::string p100 = Jpeg(100 - overhead, 4), p101 = Jpeg(101 - overhead, 5);
  Outcome o = Feed(kResponse + Part(p100, false) + Part(p101, false) + kNextPart, {1 << 20});
  // The boundary line that opens the first part delimits an empty part first.
  EXPECT_EQ(o.dropped, (std::vector<size_t>{kBoundary.size() + 1, 100}));
  ASSERT_EQ(o.pictures.size(), 1u);
  EXPECT_EQ(o.pictures[0].size(), 101u);
}

TEST(MultipartReader, BoundaryCountsOnlyWithTwoBytesAfterIt) {
  std::string pic = Jpeg(500, 6);
  MultipartReader r;
  r.Reset();
  r.RequestSent();
  std::string head = kResponse + Part(pic, false) + kBoundary + "\r";
  r.Append(Bytes(head));
  while (r.CanStep() && r.Step().kind != MultipartReader::Event::kNothing) {
  }
  EXPECT_EQ(r.held(), pic.size() + 2 + kBoundary.size() + 1);  // waiting for one more byte
  r.Append(Bytes(std::string("\n")));
  EXPECT_EQ(r.Step().kind, MultipartReader::Event::kPicture);
  EXPECT_EQ(r.held(), 0u);
}

TEST(MultipartReader, KnownLengthSearchesTheBoundaryFromThatOffset) {
  // A boundary string inside the picture is skipped when the length is known
  // and cuts the picture when it is not.
  std::string pic = Jpeg(400, 7) + kBoundary + "\r\n" + Jpeg(400, 8);
  Outcome known = Feed(kResponse + Part(pic) + kNextPart, {1 << 20});
  ASSERT_EQ(known.pictures.size(), 1u);
  EXPECT_TRUE(known.pictures[0] == HandedOn(pic));
  Outcome unknown = Feed(kResponse + Part(pic, false) + kNextPart, {1 << 20});
  ASSERT_FALSE(unknown.pictures.empty());
  EXPECT_TRUE(unknown.pictures[0] == Jpeg(400, 7) + kBoundary + "\r");
}

TEST(MultipartReader, ZeroLengthPartNeverCompletes) {
  std::string stream = kResponse + kBoundary + "\r\nContent-Type: image/jpeg\r\nContent-length: 0\r\n\r\n" +
                       Jpeg(2000, 9) + "\r\n" + kNextPart;
  MultipartReader r;
  r.Reset();
  r.RequestSent();
  r.Append(Bytes(stream));
  std::vector<MultipartReader::Event::Kind> kinds;
  for (int i = 0; i < 5 && r.CanStep(); ++i) kinds.push_back(r.Step().kind);
  using K = MultipartReader::Event;
  EXPECT_EQ(kinds,
            (std::vector<K::Kind>{K::kHeader, K::kHeader, K::kZeroLength, K::kZeroLength, K::kZeroLength}));
}

TEST(MultipartReader, UnauthorizedAnswerIsDataAndYieldsNoPicture) {
  std::string answer =
      "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"camera\"\r\n\r\n<html>401 "
      "Unauthorized</html>";
  Outcome o = Feed(answer, {1 << 20});
  EXPECT_FALSE(o.reconnect);
  EXPECT_TRUE(o.pictures.empty());
  // With a "200" in it the same status line is a header block that reconnects.
  Outcome o2 = Feed("HTTP/1.0 401 Unauthorized\r\nContent-length: 200\r\n\r\nxxxxxxxxxxxxxxxxx", {1 << 20});
  EXPECT_TRUE(o2.reconnect);
}

TEST(MultipartReader, BlankLineCloseToTheScanPositionAdvancesByFour) {
  MultipartReader r;
  r.Reset();
  r.RequestSent();
  r.Append(Bytes(std::string("abc\r\n\r\nHTTP/1.0 200 OK\r\n\r\n")));
  EXPECT_EQ(r.Step().kind, MultipartReader::Event::kAdvanced);
  EXPECT_EQ(r.scan_position(), 4u);
  EXPECT_EQ(r.Step().kind, MultipartReader::Event::kHeader);
  EXPECT_EQ(r.phase(), MultipartReader::kParts);
  EXPECT_EQ(r.held(), 0u);
}

TEST(MultipartReader, HoldsAtMost150000Bytes) {
  MultipartReader r;
  r.Reset();
  r.RequestSent();
  std::string junk(150000, 'x');
  EXPECT_TRUE(r.Append(Bytes(junk)));
  EXPECT_FALSE(r.Append(Bytes(std::string("y"))));

  // Fed at once with what follows: the longest picture (149999 bytes, the
  // boundary's two following bytes making 150000) is handed on; one byte
  // more and the stream must reconnect before the part completes.
  size_t overhead = 2 + kBoundary.size() + 1;
  std::string longest = kResponse + Part(Jpeg(149999 - overhead, 1), false) + kNextPart;
  Outcome ok = Feed(longest, {1 << 20});
  ASSERT_EQ(ok.pictures.size(), 1u);
  EXPECT_EQ(ok.pictures[0].size(), 149999u);
  MultipartReader r2;
  r2.Reset();
  r2.RequestSent();
  std::string too_long = kResponse + Part(Jpeg(150000 - overhead, 1)) + kNextPart;
  bool pictures = false;
  EXPECT_FALSE(r2.Feed(Bytes(too_long), [&](const MultipartReader::Event& ev) {
    // (the boundary line before the part is a 16-byte part of its own)
    pictures |= ev.kind == MultipartReader::Event::kPicture || ev.length > 100;
    return true;
  }));
  EXPECT_TRUE(r2.OverLimit());
  EXPECT_FALSE(pictures);
}

TEST(PartHeader, ReadsTheKeywordsOfABlock) {
  struct Case {
    std::string block;
    bool reconnect;
    std::optional<int32_t> length;
    std::optional<std::string> boundary;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=abc", false, {}, "abc"},
      {"HTTP/1.0 200 OK\r\nContent-type: multipart/x-mixed-replace;boundary=low\r\nX: 1", false, {}, "low"},
      // Both spellings: the upper-case T is taken, and the boundary must follow it.
      {"Content-type: multipart/x-mixed-replace;boundary=a\r\nContent-Type: text/plain", false, {}, {}},
      {"HTTP/1.1 302 Found", true, {}, {}},
      {"HTTP/1.0 200 OK\r\nX: 401", true, {}, {}},
      {"Content-Type: image/jpeg\r\nContent-length: 5000", false, 5000, {}},
      {"Content-Type: image/jpeg\r\nContent-length:\r\nX: 7", false, -1, {}},
      {"Content-Type: image/jpeg\r\nContent-length: -20", false, -1, {}},
      {"Content-Type: image/jpeg\r\nContent-Length: 5000", false, {}, {}},
  };
  for (const auto& c : cases) {
    PartHeader h = ParsePartHeader(c.block);
    EXPECT_EQ(h.reconnect, c.reconnect) << c.block;
    EXPECT_EQ(h.part_length, c.length) << c.block;
    EXPECT_EQ(h.boundary, c.boundary) << c.block;
  }
  PartHeader h = ParsePartHeader("Content-Type: image/jpeg\r\nDate: 2004-11-05 12:34:56 O_1001 " +
                                 std::string(80, 'P') + "\r\nX: y");
  ASSERT_TRUE(h.date_line);
  EXPECT_EQ(h.date_line->size(), kDateLineMax);
  EXPECT_EQ(h.date_line->substr(0, 32), "Date: 2004-11-05 12:34:56 O_1001");
}

TEST(DateLine, SetsClockAndIoFields) {
  ClockIo clock;
  ApplyCameraDate(ParseDateLine("Date: 2004-11-05 12:34:56 O_1001"), clock);
  EXPECT_EQ(clock.Year, 2004);
  EXPECT_EQ(clock.Month, 11);
  EXPECT_EQ(clock.Day, 5);
  EXPECT_EQ(clock.Hour, 12);
  EXPECT_EQ(clock.Minute, 34);
  EXPECT_EQ(clock.Second, 56);
  EXPECT_EQ(clock.TimeString.get(), "2004/11/05 12:34:56");
  EXPECT_EQ(clock.IOOut1, 1);
  EXPECT_EQ(clock.IOOut2, 0);
  EXPECT_EQ(clock.ImageUpload, 0);
  EXPECT_EQ(clock.EmailImage, 1);

  // A missing separator stops the parse; empty fields keep their values; the
  // time text is rebuilt from the stored values either way.
  ApplyCameraDate(ParseDateLine("Date: 2010-"), clock);
  EXPECT_EQ(clock.Year, 2010);
  EXPECT_EQ(clock.Month, 11);
  EXPECT_EQ(clock.TimeString.get(), "2010/11/05 12:34:56");
  EXPECT_EQ(clock.EmailImage, 1);
  ApplyCameraDate(ParseDateLine("Date: 2011--07 01:02:03 O_01x1 PT_9"), clock);
  EXPECT_EQ(clock.TimeString.get(), "2011/11/07 01:02:03");
  EXPECT_EQ(clock.IOOut1, 0);
  EXPECT_EQ(clock.IOOut2, 1);
  EXPECT_EQ(clock.ImageUpload, 0);
  EXPECT_EQ(clock.EmailImage, 1);
  // No trailing blank after the seconds: the second is not taken.
  ApplyCameraDate(ParseDateLine("Date: 2012-01-02 03:04:59"), clock);
  EXPECT_EQ(clock.TimeString.get(), "2012/01/02 03:04:03");
}

}  // namespace
}  // namespace session
