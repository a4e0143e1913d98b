// The driver's pipes on libusb, over a stand-in library: which scanner the open finds and how
// often it walks the bus, a read that completes, and a cancelled read that never comes back.
#include <gtest/gtest.h>

#include <vector>

#include "fake_libusb.h"
#include "pipes.h"

namespace kt705drv {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kVendor = 0xFFFF;  // the build's default ids
constexpr uint16_t kProduct = 0x0705;

TEST(LibusbPipes, OpenFindsTheFirstScannerInOneWalkOfTheBus) {
    const struct {
        const char* name;
        std::vector<fake_usb::Device> bus;
        int opened;
    } cases[] = {
        {"two scanners after another device",
         {{0x1234, kProduct, 1, {1}}, {kVendor, kProduct, 1, {2}}, {kVendor, kProduct, 2, {1, 4}}},
         1},
        {"no scanner", {{0x1234, kProduct, 1, {1}}, {kVendor, 0x0706, 1, {2}}}, -1},
        {"empty bus", {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_usb::Reset(c.bus);
        ScannerPipes* scanner = OpenFirstPresentScanner();
        EXPECT_EQ(scanner != nullptr, c.opened >= 0);
        EXPECT_EQ(fake_usb::OpenedDevice(), c.opened);
        EXPECT_EQ(fake_usb::DeviceListWalks(), 1);
        if (scanner != nullptr) CloseScanner(scanner);
        EXPECT_EQ(fake_usb::OpenHandles(), 0);
    }
}

class LibusbRead : public testing::Test {
  protected:
    void SetUp() override {
        fake_usb::Reset({{kVendor, kProduct, 1, {2}}});
        scanner_ = OpenFirstPresentScanner();
        ASSERT_NE(scanner_, nullptr);
    }
    void TearDown() override {
        if (scanner_ != nullptr) CloseScanner(scanner_);
        EXPECT_EQ(fake_usb::OpenHandles(), 0);
    }
    ScannerPipes* scanner_ = nullptr;
};

TEST_F(LibusbRead, CompletedReadArrivesInTheCallersBuffer) {
    fake_usb::SetReadReply({'F', 'W', '1', '.', '0', '0', ' ', '2', '0'});
    Bytes version(9, 0);
    ASSERT_TRUE(scanner_->QueueRead(kReplyPipe, version.data(), 9));
    EXPECT_FALSE(scanner_->QueueRead(kReplyPipe, version.data(), 9));  // one at a time
    EXPECT_EQ(scanner_->WaitQueued(500), WaitResult::kCompleted);
    scanner_->EndRequest();
    EXPECT_EQ(version, (Bytes{'F', 'W', '1', '.', '0', '0', ' ', '2', '0'}));
    EXPECT_EQ(fake_usb::LiveTransfers(), 0);
}

// A read that timed out and that the host does not give back when cancelled: the pipes close
// without a second wait, libusb has nothing to complain of, and the transfer with its buffer is
// freed once the host gives it back, when the interface is released or later; the handle stays
// open until then, and the next open lets go of it.
TEST(LibusbPipes, AbandonedReadIsFreedWithoutASecondWait) {
    const struct {
        const char* name;
        bool back_on_release;
        bool aborted_first;  // the frame read's way out; the version reply's too
    } cases[] = {
        {"given back when the interface is released", true, true},
        {"given back only later", false, true},
        {"request ended without an abort, given back later", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_usb::Reset({{kVendor, kProduct, 1, {2}}});
        c.back_on_release ? fake_usb::SetReadReturnsOnRelease() : fake_usb::SetReadNeverReturns();
        const int transfers = fake_usb::LiveTransfers();
        ScannerPipes* scanner = OpenFirstPresentScanner();
        ASSERT_NE(scanner, nullptr);
        Bytes frame(307200, 7);
        ASSERT_TRUE(scanner->QueueRead(kFramePipe, frame.data(), 307200));
        EXPECT_EQ(scanner->WaitQueued(20), WaitResult::kTimedOut);
        if (c.aborted_first) scanner->AbortPipe(kFramePipe);
        scanner->EndRequest();
        CloseScanner(scanner);
        EXPECT_EQ(fake_usb::Cancels(), 1);
        // The read's own 20 ms and one grace period of 2 s, however the pipes were left.
        EXPECT_LE(fake_usb::WaitedMicroseconds(), 20'000 + 2'000'000);
        EXPECT_EQ(fake_usb::Errors(), 0);
        if (!c.back_on_release) {
            EXPECT_EQ(fake_usb::OpenHandles(), 1);
            EXPECT_EQ(fake_usb::LiveTransfers(), transfers + 1);
            fake_usb::BringBackPendingRead();
            ScannerPipes* next = OpenFirstPresentScanner();
            ASSERT_NE(next, nullptr);
            CloseScanner(next);
        }
        EXPECT_EQ(fake_usb::LiveTransfers(), transfers);
        EXPECT_EQ(fake_usb::OpenHandles(), 0);
        EXPECT_EQ(fake_usb::Errors(), 0);
        // Given back late, it wrote nowhere.
        EXPECT_EQ(frame, Bytes(307200, 7));
    }
}

}  // namespace
}  // namespace kt705drv
