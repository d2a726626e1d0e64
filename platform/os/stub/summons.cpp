// Portable Qt only: no channel between copies. A later start given --show or --toggle finds none
// listening and shows the notice a plain second start shows. A new port replaces this with a
// channel of the system's that only the user's own processes reach.
#include "platform/os/summonsbackend.h"

namespace kalnor::platform {
namespace {

class StubSummonsServer final : public SummonsServer {
public:
    bool listen() override { return false; }
};

} // namespace

std::unique_ptr<SummonsServer> MakeSummonsServer() {
    return std::make_unique<StubSummonsServer>();
}

bool DeliverSummons(const QByteArray&) {
    return false;
}

} // namespace kalnor::platform
