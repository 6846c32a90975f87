// The QR encoder against a real decoder: zbar reads every symbol back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "printing/qrcode.h"
#include "printing/qrsegments.h"
#include "printing/qrtables.h"
#include "printing/zbar_oracle.h"

namespace zorbel::printing {
namespace {

using Mode = TQRCodeEncoding;

constexpr TQRCodeECLevel kLevels[] = {TQRCodeECLevel::LEVEL_L, TQRCodeECLevel::LEVEL_M,
                                      TQRCodeECLevel::LEVEL_Q, TQRCodeECLevel::LEVEL_H};

std::string Decoded(TQRCode& qr) {
  static testing::ZbarOracle oracle;
  std::string err;
  auto got = oracle.EncodeAndDecode(qr, 2, &err);
  if (got.size() != 1) return "<" + std::to_string(got.size()) + " symbols; " + err + ">";
  return got[0];
}

// Random texts of one kind of content.
class TextMaker {
 public:
  explicit TextMaker(unsigned seed) : rng_(seed) {}

  std::string Digits(size_t n) { return From("0123456789", n); }
  std::string Alnum(size_t n) { return From("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:", n); }
  std::string Lower(size_t n) { return From("abcdefghijklmnopqrstuvwxyz", n); }
  std::string Bytes(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(Pick(256)));
    return s;
  }
  // n Shift JIS characters of the Kanji mode ranges.
  std::string Kanji(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      int first = Pick(2) ? 0x81 + Pick(0x9F - 0x81 + 1) : 0xE0 + Pick(0xEB - 0xE0 + 1);
      int second = 0x40 + Pick(0xFC - 0x40 + 1);
      if (second == 0x7F) second = 0x80;
      if (first == 0x9F && second > 0xFC) second = 0xFC;
      if (first == 0xEB && second > 0xBF) second = 0xBF;
      s.push_back(static_cast<char>(first));
      s.push_back(static_cast<char>(second));
    }
    return s;
  }
  // Pieces of every kind, about `n` bytes in all.
  std::string Mix(size_t n) {
    std::string s;
    while (s.size() < n) {
      size_t piece = 1 + static_cast<size_t>(Pick(20));
      switch (Pick(5)) {
        case 0:
          s += Digits(piece);
          break;
        case 1:
          s += Alnum(piece);
          break;
        case 2:
          s += Lower(piece);
          break;
        case 3:
          s += Bytes(piece);
          break;
        default:
          s += Kanji(piece / 2 + 1);
          break;
      }
    }
    return s;
  }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  std::string From(std::string_view set, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
      s.push_back(set[static_cast<size_t>(Pick(static_cast<int>(set.size())))]);
    return s;
  }
  std::mt19937 rng_;
};

TEST(QRCodeTest, ZbarReadsBackGeneratedTexts) {
  TextMaker make(20261212);
  // Lengths from one character to the size of the largest symbols.
  const size_t kLengths[] = {1, 7, 20, 45, 90, 160, 300, 500, 800, 1200};
  int checked = 0;
  for (TQRCodeECLevel level : kLevels) {
    for (size_t length : kLengths) {
      for (int kind = 0; kind < 6; ++kind) {
        std::string text;
        switch (kind) {
          case 0:
            text = make.Digits(length * 3);
            break;
          case 1:
            text = make.Alnum(length * 2);
            break;
          case 2:
            text = make.Lower(length);
            break;
          case 3:
            text = make.Bytes(length);
            break;
          case 4:
            text = make.Kanji(length / 2 + 1);
            break;
          default:
            text = make.Mix(length);
            break;
        }
        TQRCode qr;
        qr.correctionLevel = level;
        qr.set_code(text);
        std::string err;
        if (!qr.Encode(&err)) {
          // Only texts beyond version 39 may fail, and they must say so.
          EXPECT_NE(err.find("no cabe"), std::string::npos) << err;
          continue;
        }
        EXPECT_EQ(Decoded(qr), text)
            << "level " << LevelName(level) << " kind " << kind << " length " << text.size()
            << " version " << qr.selectedVersion();
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 200);
}

TEST(QRCodeTest, ZbarReadsBackEveryVersionUpTo39) {
  // Lower-case letters make one byte segment.
  for (TQRCodeECLevel level : kLevels) {
    for (int version = 1; version <= TQRCode::kMaxAutoVersion; ++version) {
      // The longest text of lower-case letters that fits this version: mode
      // and count, then eight bits a letter.
      const int capacity = qr::Version(version).level[static_cast<int>(level)].data_codewords();
      const size_t lo =
          static_cast<size_t>((capacity * 8 - 4 - qr::kCountBitsByte[qr::Group(version)]) / 8);
      TextMaker make(static_cast<unsigned>(version * 4 + static_cast<int>(level)));
      TQRCode qr;
      qr.correctionLevel = level;
      qr.set_code(make.Lower(lo));
      ASSERT_TRUE(qr.Encode(nullptr));
      EXPECT_EQ(qr.selectedVersion(), version) << LevelName(level);
      EXPECT_EQ(Decoded(qr), qr.code()) << "version " << version << " level " << LevelName(level);
      // One byte more needs the next version, and past 39 there is none.
      qr.set_code(make.Lower(lo + 1));
      std::string err;
      if (version < TQRCode::kMaxAutoVersion) {
        ASSERT_TRUE(qr.Encode(&err)) << err;
        EXPECT_EQ(qr.selectedVersion(), version + 1);
      } else {
        EXPECT_FALSE(qr.Encode(&err));
        EXPECT_EQ(err, "el texto (" + std::to_string(lo + 1) +
                           " bytes) no cabe en un código QR hasta la versión 39 con el nivel de "
                           "corrección " +
                           LevelName(level));
        EXPECT_EQ(qr.matrix(), nullptr);
      }
    }
  }
}

TEST(QRCodeTest, SeventeenLowerCaseBytesFitVersion1AndEighteenNeedVersion2) {
  TQRCode qr;
  qr.set_code(std::string(17, 'z'));
  ASSERT_TRUE(qr.Encode(nullptr));
  EXPECT_EQ(qr.selectedVersion(), 1);
  qr.set_code(std::string(18, 'z'));
  ASSERT_TRUE(qr.Encode(nullptr));
  EXPECT_EQ(qr.selectedVersion(), 2);
  EXPECT_EQ(Decoded(qr), std::string(18, 'z'));
}

TEST(QRCodeTest, StreamThatFirstFailsAtVersion9IsRebuiltWithWideCounts) {
  // 231 bytes need 4 + 8 + 1848 bits: one codeword more than version 9-L
  // holds (232). With the 16-bit count of versions 10 and up they fit 10.
  std::string text = TextMaker(9).Lower(231);
  TQRCode qr;
  qr.set_code(text);
  ASSERT_TRUE(qr.Encode(nullptr));
  EXPECT_EQ(qr.selectedVersion(), 10);
  EXPECT_EQ(Decoded(qr), text);
  qr.set_code(text.substr(0, 230));
  ASSERT_TRUE(qr.Encode(nullptr));
  EXPECT_EQ(qr.selectedVersion(), 9);
}

TEST(QRCodeTest, StartsTheSearchAtThePreferredVersion) {
  TQRCode qr;
  qr.preferredVersion = 12;
  qr.set_code("ABC123");
  ASSERT_TRUE(qr.Encode(nullptr));
  EXPECT_EQ(qr.selectedVersion(), 12);
  EXPECT_EQ(Decoded(qr), "ABC123");
  qr.preferredVersion = -3;  // counts as 0: the search starts at 1
  ASSERT_TRUE(qr.Encode(nullptr));
  EXPECT_EQ(qr.selectedVersion(), 1);
}

TEST(QRCodeTest, FixedVersionWithoutAutoConfiguration) {
  TQRCode qr;
  qr.autoConfigurate = false;
  qr.preferredVersion = 40;
  qr.correctionLevel = TQRCodeECLevel::LEVEL_H;
  qr.set_code("40");
  ASSERT_TRUE(qr.Encode(nullptr));
  EXPECT_EQ(qr.selectedVersion(), 40);
  EXPECT_EQ(Decoded(qr), "40");

  std::string err;
  qr.preferredVersion = 1;
  qr.set_code(std::string(10, 'x'));
  EXPECT_FALSE(qr.Encode(&err));
  EXPECT_EQ(err,
            "el texto (10 bytes) no cabe en un código QR de la versión 1 con el nivel de "
            "corrección H");
  qr.preferredVersion = 41;
  EXPECT_FALSE(qr.Encode(&err));
  EXPECT_EQ(err, "la versión QR 41 está fuera del intervalo 1 a 40");
}

TEST(QRCodeTest, EveryByteValueRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string reversed(all.rbegin(), all.rend());
  for (const std::string& text : {all, reversed}) {
    TQRCode qr;
    qr.set_code(text);
    EXPECT_EQ(Decoded(qr), text);
  }
  TQRCode qr;
  for (int b = 0; b < 256; b += 1) {
    qr.set_code(std::string(1, static_cast<char>(b)) + "x");
    EXPECT_EQ(Decoded(qr), qr.code()) << "byte " << b;
  }
}

TEST(QRCodeTest, BinaryInputReplacesTheTextUntilTheTextIsSetAgain) {
  TQRCode qr;
  qr.set_code("text");
  qr.setCodeBinary({0x41, 0x00, 0xFF, 0x7E});
  EXPECT_EQ(Decoded(qr), std::string("A\0\xFF~", 4));
  qr.set_code("text");
  EXPECT_EQ(Decoded(qr), "text");

  std::string err;
  qr.setCodeBinary({65, 256});
  EXPECT_FALSE(qr.Encode(&err));
  EXPECT_EQ(err, "el valor 256 en la posición 2 no es un byte (0 a 255)");
}

TEST(QRCodeTest, EmptyTextGivesAnEmptyVersion1Symbol) {
  TQRCode qr;
  std::string err;
  ASSERT_TRUE(qr.Encode(&err)) << err;
  EXPECT_EQ(qr.selectedVersion(), 1);
}

TEST(QRCodeTest, TenKilobytesAreReportedAndPaintNothing) {
  TQRCode qr;
  qr.set_code(std::string(10 * 1024, 'k'));
  Raster image(200, 200);
  image.Fill(kBlack);
  std::string err;
  EXPECT_FALSE(qr.paintBarcodeAutoSize(&image, &err));
  EXPECT_EQ(err,
            "el texto (10240 bytes) no cabe en un código QR hasta la versión 39 con el nivel "
            "de corrección L");
  // The image is blank, not an older symbol.
  for (int y = 0; y < 200; y += 7) {
    for (int x = 0; x < 200; x += 7) ASSERT_EQ(image.Pixel(x, y), kWhite);
  }
}

TEST(QRCodeTest, SameTextSameSymbolOtherTextOtherSymbol) {
  auto modules = [](TQRCode& qr) {
    EXPECT_TRUE(qr.Encode(nullptr));
    std::vector<bool> v;
    const TQRBitMap& m = *qr.matrix();
    for (int y = 0; y < m.getMaxY(); ++y)
      for (int x = 0; x < m.getMaxX(); ++x) v.push_back(m.isBlack(x, y));
    return v;
  };
  TQRCode qr;
  qr.set_code("FACTURA-1");
  auto first = modules(qr);
  EXPECT_EQ(modules(qr), first);
  qr.set_code("FACTURA-2");
  EXPECT_NE(modules(qr), first);
}

TEST(QRCodeTest, HeadersOfStructuredAppendEciAndFnc1KeepTheDataReadable) {
  struct Case {
    bool append;
    int eci;
    TQRCodeFNC1Mode fnc1;
  };
  for (const Case& c :
       {Case{true, -1, TQRCodeFNC1Mode::NO}, Case{false, 3, TQRCodeFNC1Mode::NO},
        Case{false, 20000, TQRCodeFNC1Mode::NO}, Case{false, -1, TQRCodeFNC1Mode::FIRST}}) {
    TQRCode qr;
    qr.structuredAppend = c.append;
    qr.structuredAppendCounter = 2;
    qr.structuredAppendIndex = 1;
    qr.eci = c.eci;
    qr.fnc1Mode = c.fnc1;
    qr.set_code("01234567ABCDEFGH");
    std::string err;
    ASSERT_TRUE(qr.Encode(&err)) << err;
    std::string got = Decoded(qr);
    EXPECT_NE(got.find("ABCDEFGH"), std::string::npos) << got;
  }
  TQRCode qr;
  qr.structuredAppend = true;
  qr.structuredAppendIndex = 3;
  qr.structuredAppendCounter = 2;
  std::string err;
  EXPECT_FALSE(qr.Encode(&err));
  EXPECT_EQ(err, "el símbolo 3 de 2 de la secuencia está fuera del intervalo 1 a 16");
}

}  // namespace
}  // namespace zorbel::printing
