// The scanner protocol on the simulated scanner: command bytes, the frame read's order of
// events, its time-outs and failures, and that no read stays queued on any way out.
#include "transport.h"

#include <chrono>
#include <thread>

#include "driver_fixture.h"

namespace kt705drv {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Every test starts with the simulated scanner open, so each one sees only what its own calls do
// to an open device.
class Transport : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_EQ(UsbOpenDevice(), 1);
    }
    uint8_t frame_[kRawFrameBytes];
};

TEST_F(Transport, EepromAddressesTravelAsOffsetsFrom0x1C00HighByteFirst) {
    sim().SetEepromByte(5, 0xAB);
    sim().SetEepromByte(0x130, 0xCD);
    uint8_t byte = 0;
    ReadEepromBytes(5, &byte, 1);
    EXPECT_EQ(byte, 0xAB);
    ReadEepromBytes(0x0130, &byte, 1);
    EXPECT_EQ(byte, 0xCD);
    // The address is added to 0x1C00 and split high byte first: 5 gives 0x1C05, and 0x130 carries
    // into the high byte as 0x1D30.
    EXPECT_EQ(NewCommands(), (std::vector<Bytes>{{0x51, 0x1C, 0x05}, {0x51, 0x1D, 0x30}}));
}

TEST_F(Transport, EepromReadStopsAtTheFirstFailedTransferLeavingTheRest) {
    // The simulated EEPROM holds 512 bytes; reads beyond it get no reply.
    sim().SetEepromByte(510, 1);
    sim().SetEepromByte(511, 2);
    uint8_t bytes[4] = {9, 9, 9, 9};
    EXPECT_EQ(ReadEepromBytes(510, bytes, 4), 0);
    // Bytes 510 and 511 arrive before 512 fails, so the first two slots are filled and the last
    // two keep their 9s, although the call returns 0.
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{1, 2, 9, 9}));
    EXPECT_EQ(NewCommands().size(), 3u);  // the third read was sent, its reply never came
}

TEST_F(Transport, LightFlagsMakeOneByte) {
    const struct {
        int a, b, c;
        uint8_t level;
    } cases[] = {{1, 1, 1, 0x07}, {0, 0, 0, 0x00}, {1, 0, 1, 0x05}, {0, 1, 0, 0x02}};
    // Each flag adds its own bit: the middle one alone gives 0x02, the outer two together 0x05.
    for (const auto& lights : cases) {
        EXPECT_EQ(UsbSetLeds(lights.a, lights.b, lights.c), 0);
        // NewCommands gives just what was sent since it was last called, so each pass expects a
        // single command.
        EXPECT_EQ(NewCommands(), (std::vector<Bytes>{{0x00, 0x07, lights.level}}));
    }
}

TEST_F(Transport, RegisterAndSensorRegisterWrites) {
    UsbWriteRegister(0x10, 0x65);
    WriteSensorRegister(0x09, 0x0152);
    UsbSendCommand(0x60, 0x04, 0x00);
    // A sensor register value takes two commands: 0x0152 sends 0x01 with the register number, then
    // 0x52 through 0x80.
    EXPECT_EQ(NewCommands(),
              (std::vector<Bytes>{
                  {0x21, 0x10, 0x65}, {0x5D, 0x09, 0x01}, {0x5D, 0x80, 0x52}, {0x60, 0x04, 0x00}}));
    EXPECT_EQ(sim().Register(0x10), 0x65);
    EXPECT_EQ(sim().SensorRegister(0x09), 0x0152);
    EXPECT_TRUE(sim().LowSpeed());
}

TEST_F(Transport, FrameReadIsQueuedBeforeLightsAndStart) {
    sim().SetFrameSource([](int, uint8_t* raw) {
        for (int i = 0; i < sim::kRawFrameBytes; ++i) raw[i] = static_cast<uint8_t>(i % 251);
    });
    const auto start = Clock::now();
    EXPECT_EQ(ReadRawFrame(frame_), 1);
    EXPECT_GE(MillisecondsSince(start), 35);
    // No command had gone out when the read was queued, so the frame cannot arrive before there is
    // a read to take it.
    EXPECT_EQ(sim().CommandsBeforeLastQueue(), 0);
    EXPECT_EQ(NewCommands(),
              (std::vector<Bytes>{{0x00, 0x07, 0x07}, {0x00, 0x0A}, {0x00, 0x07, 0x00}}));
    EXPECT_EQ(frame_[0], 0);
    EXPECT_EQ(frame_[kRawFrameBytes - 1], (kRawFrameBytes - 1) % 251);
    EXPECT_FALSE(sim().ReadQueued());
}

TEST_F(Transport, MissingFrameTimesOutAndTheNextReadWorks) {
    sim().DropFrames(1);
    const auto start = Clock::now();
    EXPECT_EQ(ReadRawFrame(frame_), 0);
    const double waited = MillisecondsSince(start);
    // The bound is 500 ms above the 35 ms that a successful read must take at least.
    EXPECT_GE(waited, 535);
    EXPECT_LT(waited, 3000);
    EXPECT_FALSE(sim().ReadQueued());
    EXPECT_EQ(ReadRawFrame(frame_), 1);
    // The dropped frame is not counted, so this one belongs to the second read.
    EXPECT_EQ(sim().FramesSent(), 1);
}

TEST_F(Transport, ReadEndingInAnErrorIsNoFrame) {
    // The scanner is pulled out while the driver waits for a frame that has not come: the read
    // completes with an error, which must not count as a received frame.
    sim().DropFrames(1);
    // 100 ms falls inside the wait, which lasts at least 535 ms when no frame comes, so the lights
    // and start commands have already succeeded.
    std::thread unplug([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sim::Scanner::Get().SetPresent(false);
    });
    EXPECT_EQ(ReadRawFrame(frame_), 0);
    unplug.join();
    EXPECT_FALSE(sim().ReadQueued());
}

TEST_F(Transport, FailedLightsEndTheReadWithNothingQueued) {
    sim().SetPresent(false);  // unplugged: every transfer fails
    // The device is still open here, so the failed transfer gives -2, not the -3 of a closed
    // device.
    EXPECT_EQ(ReadRawFrame(frame_), -2);
    EXPECT_FALSE(sim().ReadQueued());
    EXPECT_EQ(UsbSetLeds(1, 1, 1), -2);
}

TEST_F(Transport, WithoutDeviceNothingIsSentOrQueued) {
    UsbCloseDevice();
    EXPECT_EQ(g_driver.DeviceFile, nullptr);
    EXPECT_EQ(UsbSetLeds(1, 1, 1), -3);
    EXPECT_EQ(ReadRawFrame(frame_), -3);
    uint8_t version[9];
    // Here a missing device gives 0, whereas a reply that times out gives -1.
    EXPECT_EQ(RequestFirmwareVersion(version), 0);
    EXPECT_TRUE(NewCommands().empty());
    EXPECT_FALSE(sim().ReadQueued());
    EXPECT_FALSE(sim().InUse());
}

TEST_F(Transport, FirmwareVersionReplyAndItsTimeOut) {
    sim().SetFirmwareVersion("ABCDEFGHI");
    // The reply fills nine bytes without a terminator; the zeroed tenth ends the string for the
    // comparison.
    uint8_t version[10] = {};
    EXPECT_EQ(RequestFirmwareVersion(version), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(version), "ABCDEFGHI");
    EXPECT_EQ(NewCommands(), (std::vector<Bytes>{{0x00, 0x06}}));

    sim().SetVersionReply(false);
    const auto start = Clock::now();
    EXPECT_EQ(RequestFirmwareVersion(version), -1);
    EXPECT_GE(MillisecondsSince(start), 500);
    EXPECT_FALSE(sim().ReadQueued());
}

TEST_F(Transport, OpenFailsWithoutScannerAndKeepsAnOpenOne) {
    ScannerPipes* open = g_driver.DeviceFile;
    EXPECT_EQ(UsbOpenDevice(), 0);  // the simulated scanner is in use: no second one
    EXPECT_EQ(g_driver.DeviceFile, open);
    // Without this close, the next open would fail because the scanner is in use, not because it
    // is absent.
    UsbCloseDevice();
    sim().SetPresent(false);
    EXPECT_EQ(UsbOpenDevice(), 0);
    EXPECT_EQ(g_driver.DeviceFile, nullptr);
}

}  // namespace
}  // namespace kt705drv
