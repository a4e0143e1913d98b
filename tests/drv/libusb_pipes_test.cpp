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

TEST_F(LibusbRead, CancelledReadThatNeverComesBackIsWaitedForOnce) {
    fake_usb::SetReadNeverReturns();
    Bytes frame(307200, 7);
    ASSERT_TRUE(scanner_->QueueRead(kFramePipe, frame.data(), 307200));
    EXPECT_EQ(scanner_->WaitQueued(20), WaitResult::kTimedOut);
    // The frame read's way out: abort the pipe, then end the request.
    scanner_->AbortPipe(kFramePipe);
    scanner_->EndRequest();
    EXPECT_EQ(fake_usb::Cancels(), 1);

    // Given back after the scanner was closed, it frees itself and writes nowhere.
    CloseScanner(scanner_);
    scanner_ = nullptr;
    EXPECT_EQ(fake_usb::LiveTransfers(), 1);
    fake_usb::BringBackPendingRead();
    EXPECT_EQ(fake_usb::LiveTransfers(), 0);
    EXPECT_EQ(frame, Bytes(307200, 7));
}

}  // namespace
}  // namespace kt705drv
