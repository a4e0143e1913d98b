// The driver's pipe interface on the simulated scanner, in place of libusb.
#include "pipes.h"
#include "sim_scanner.h"

namespace kt705drv {
namespace {

// Forwards the driver's pipe calls to the process-wide simulated scanner, tagged with the
// connection number that Attach handed out. OpenFirstPresentScanner attaches and wraps that number
// in an object; CloseScanner deletes the object, and its destructor detaches, which frees the
// scanner for the next open.
class SimulatedPipes final : public ScannerPipes {
  public:
    explicit SimulatedPipes(int connection) : connection_(connection) {}
    ~SimulatedPipes() override { sim::Scanner::Get().Detach(connection_); }

    bool WritePipe(uint8_t pipe, const uint8_t* data, uint32_t length) override {
        return sim::Scanner::Get().Write(connection_, pipe, data, length);
    }
    bool ReadPipe(uint8_t pipe, uint8_t* data, uint32_t length) override {
        return sim::Scanner::Get().Read(connection_, pipe, data, length);
    }
    bool QueueRead(uint8_t pipe, uint8_t* data, uint32_t length) override {
        return sim::Scanner::Get().Queue(connection_, pipe, data, length);
    }
    WaitResult WaitQueued(uint32_t timeout_ms) override {
        // A failed request leaves the switch and shares the return below it.
        switch (sim::Scanner::Get().WaitQueued(connection_, timeout_ms)) {
            case sim::Scanner::Wait::kDone:
                return WaitResult::kCompleted;
            case sim::Scanner::Wait::kTimedOut:
                return WaitResult::kTimedOut;
            case sim::Scanner::Wait::kFailed:
                break;
        }
        return WaitResult::kFailed;
    }
    void AbortPipe(uint8_t pipe) override { sim::Scanner::Get().Abort(connection_, pipe); }
    void EndRequest() override { sim::Scanner::Get().EndRequest(connection_); }

  private:
    int connection_;
};

}  // namespace

ScannerPipes* OpenFirstPresentScanner() {
    const int connection = sim::Scanner::Get().Attach();
    // Connection 0 means the scanner is absent or still attached, so a second open before
    // CloseScanner yields null.
    return connection != 0 ? new SimulatedPipes(connection) : nullptr;
}

void CloseScanner(ScannerPipes* scanner) { delete scanner; }

}  // namespace kt705drv
