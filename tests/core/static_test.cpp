// The embedded set: its fifteen files, the two default settings files byte for byte, and
// every picture at its size as 8-bit PNG with alpha.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "box.h"
#include "profile.h"

namespace {

// Checks that the files compiled into the program under :/static equal the committed ones on disk,
// then examines the committed files themselves. Because the first test ties the two sets together,
// the later tests read only from disk through Source. Settings files are compared as text,
// pictures by raw PNG header fields and by decoding, and the icon by walking its directory by hand
// and again through the external identify program. Each test runs in the fresh profile of
// ProfileTest, whose folder also takes identify's output.
struct PictureCase {
    const char* file;
    int width;
    int height;
};

const PictureCase kPictures[] = {
    {"camera.png", 512, 512},      {"check.png", 12, 12},
    {"config.png", 512, 512},      {"fingerprint-bg.png", 512, 512},
    {"fingerprint.png", 512, 512}, {"fingerprint_non.png", 264, 324},
    {"hand.png", 512, 512},        {"hands.png", 457, 327},
    {"logo.png", 424, 424},        {"noncheck.png", 12, 12},
    {"open-folder.png", 512, 512}, {"user.png", 512, 512},
};

// Each byte passes through unsigned char first: plain char may be signed, and a byte of 0x80 or
// more would then set all the higher bits. The caller must make sure that at + 3 lies inside the
// string.
uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// The bytes 20 00 (hex) give 32. The shift is done in int, so the result is cast back to 16 bits.
uint16_t Le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 static_cast<unsigned char>(b[at + 1]) << 8);
}

using StaticTest = ProfileTest;

TEST_F(StaticTest, TheSetHoldsTheCommittedFiles) {
    // The comparison depends on order as well as content, so the expected list is in name order:
    // hyphen before full stop before underscore in the three fingerprint names.
    const QStringList names = QDir(":/static").entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"camera.png", "check.png", "config.ini", "config.png",
                                  "fingerprint-bg.png", "fingerprint.png", "fingerprint_non.png",
                                  "hand.png", "hands.png", "logo.ico", "logo.png", "noncheck.png",
                                  "open-folder.png", "user.ini", "user.png"}));
    for (const QString& name : names) {
        QFile entry(":/static/" + name);
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        const QByteArray bytes = entry.readAll();
        // The explicit size keeps zero bytes inside the pictures from ending the string early.
        EXPECT_EQ(std::string(bytes.constData(), bytes.size()), Source(name.toStdString()))
            << name.toStdString();
    }
}

TEST_F(StaticTest, DefaultSettingsFiles) {
    EXPECT_EQ(Source("config.ini"),
              "[Main]\r\n"
              "Path     = C:\\Pelix_Vantrel_CHT\\Pelix_Temp\r\n"
              "Language = ZH\r\n"
              "Device   = KT705U\r\n"
              "Path2    = C:\\Pelix_Vantrel_CHT\\Pelix_Tools\r\n"
              "Camera   = 0\r\n"
              "\r\n");
    const std::string user = Source("user.ini");
    EXPECT_EQ(
        user,
        "[User]\r\nName   = \r\nPhone  = \r\nEmail  = \r\nMember = \r\nArea   = 台北\r\n\r\n");
    // The two characters of Area take three bytes each in UTF-8. The lines add up to 8 + 4 * 11 +
    // 17 + 2 = 71, which leaves no room for a byte order mark.
    EXPECT_EQ(user.size(), 71u);
}

TEST_F(StaticTest, PicturesAreEightBitPngWithAlphaAtTheirSizes) {
    for (const PictureCase& c : kPictures) {
        const std::string bytes = Source(c.file);
        // Stops here on a short file, since bytes 24 and 25 are indexed below.
        ASSERT_GT(bytes.size(), 26u) << c.file;
        EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << c.file;
        // Signature (8), chunk length and type (8), width (4) and height (4) put the bit depth at
        // offset 24 and the colour type at 25.
        EXPECT_EQ(bytes[24], 8) << c.file << ": bits per channel";
        EXPECT_EQ(bytes[25], 6) << c.file << ": colour type RGBA";
        QImage image;
        ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(bytes), "PNG")) << c.file;
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.file;
        EXPECT_TRUE(image.hasAlphaChannel()) << c.file;
    }
}

TEST_F(StaticTest, IconHoldsFiveImages) {
    const std::string ico = Source("logo.ico");
    // A 6-byte header and five 16-byte directory entries, 86 bytes, must exist before any field is
    // read.
    ASSERT_GE(ico.size(), 6u + 5 * 16);
    EXPECT_EQ(Le16(ico, 0), 0);
    EXPECT_EQ(Le16(ico, 2), 1);
    ASSERT_EQ(Le16(ico, 4), 5);
    const int sizes[] = {16, 24, 32, 48, 256};
    for (int i = 0; i < 5; ++i) {
        const size_t entry = 6 + 16 * static_cast<size_t>(i);
        const int size = sizes[i];
        // The directory has one byte per dimension, so 256 is stored as 0.
        EXPECT_EQ(static_cast<unsigned char>(ico[entry]), size == 256 ? 0 : size);
        EXPECT_EQ(static_cast<unsigned char>(ico[entry + 1]), size == 256 ? 0 : size);
        EXPECT_EQ(Le16(ico, entry + 6), 32) << size;
        const uint32_t length = Le32(ico, entry + 8);
        const uint32_t offset = Le32(ico, entry + 12);
        // Widening before the addition keeps a large offset and length from wrapping at 32 bits
        // where size_t is 64 bits wide.
        ASSERT_LE(static_cast<size_t>(offset) + length, ico.size()) << size;
        const std::string data = ico.substr(offset, length);
        if (size == 256) {
            QImage image;
            ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(data), "PNG"));
            EXPECT_EQ(image.size(), QSize(256, 256));
            EXPECT_TRUE(image.hasAlphaChannel());
        } else {
            ASSERT_GE(data.size(), 40u);
            EXPECT_EQ(Le32(data, 0), 40u) << size;                  // bitmap header
            EXPECT_EQ(Le32(data, 4), static_cast<uint32_t>(size));  // width
            // The bitmap height counts the colour rows and the mask rows together: 64 for the
            // 32-pixel image.
            EXPECT_EQ(Le32(data, 8), static_cast<uint32_t>(2 * size)) << "colour and mask";
            EXPECT_EQ(Le16(data, 14), 32) << size;
            // The mask has one bit per pixel, with rows padded to four bytes: 24 pixels take 4
            // bytes, 48 take 8. The 48-pixel image is therefore 40 + 9216 + 384 = 9640 bytes.
            const size_t mask_row = ((size + 31) / 32) * 4;
            EXPECT_EQ(data.size(), 40 + static_cast<size_t>(size * size * 4) + mask_row * size);
        }
    }
}

TEST_F(StaticTest, AnotherImageReaderSeesTheIconsFiveImages) {
    const std::string out = vantrel::JoinPath(Home(), "identify.txt");
    // The doubled backslash leaves \n for identify to expand, giving one line per image. The
    // single quotes keep the shell from touching the format or the paths.
    const std::string command = "identify -format '%w %h %z %A\\n' '" +
                                vantrel::JoinPath(VANTREL_STATIC_DIR, "logo.ico") + "' > '" + out +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Width, height, bits per channel, and the alpha channel ("True" or, in newer versions,
    // "Blend").
    std::istringstream lines(Read(out));
    std::string line;
    for (int size : {16, 24, 32, 48, 256}) {
        ASSERT_TRUE(std::getline(lines, line)) << size;
        const std::string prefix = std::to_string(size) + " " + std::to_string(size) + " 8 ";
        EXPECT_EQ(line.substr(0, prefix.size()), prefix);
        // The min keeps substr from throwing when a line is shorter than the prefix; alpha is then
        // empty and the next check reports the line.
        const std::string alpha = line.substr(std::min(prefix.size(), line.size()));
        EXPECT_TRUE(alpha == "True" || alpha == "Blend") << line;
    }
    EXPECT_FALSE(std::getline(lines, line)) << "more than five images";
}

}  // namespace
