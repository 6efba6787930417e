// Meter answers of any shape through the sum check and the decoder of every answer class.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "trelmo/meter/answer_decoder.h"
#include "trelmo/meter/frame.h"
#include "trelmo/model/catalogue.h"

namespace {

class SilentLog : public trelmo::ExchangeLog {
  public:
    void Write_Log_Line(const std::string&) override {}
};

// One entry of each answer class, and of each indicator flag position.
constexpr int kEntries[] = {0,  1,  2,  9,  15, 16, 17, 25, 73, 81, 82, 83,  86,  87,  88,
                            89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 115, 402, 403, 594};
constexpr std::size_t kEntryCount = sizeof kEntries / sizeof kEntries[0];

const trelmo::Catalogue& Params() {
    static const auto catalogue = [] {
        auto c = std::make_unique<trelmo::Catalogue>();
        trelmo::Build_Catalogue(*c, true);
        return c;
    }();
    return *catalogue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // First byte: the entry, the unit setting and whether the meter's divisors are zero.
    const uint8_t selector = data[0];
    const trelmo::TSET4TMParams& param = Params()[kEntries[selector % kEntryCount]];
    const bool kilowatts = (selector / kEntryCount) % 2 == 0;
    trelmo::TSET4TM meter;
    meter.Ki = 40;
    meter.Ku = 100;
    if (selector / kEntryCount >= 4) {
        meter.Delitel_E = meter.Delitel_Psum = meter.Delitel_Pabc_Q = meter.Delitel_I = 0;
    }

    // The rest: the answer up to and including its first carriage return, then what a second read brings.
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t end = rest.find('\r');
    const std::size_t split = end == std::string::npos ? rest.size() : end + 1;

    trelmo::AnswerState state;
    state.sr = rest.substr(0, split);
    (void)trelmo::Check_KS(state.sr);
    SilentLog log;
    const std::string second = rest.substr(split);
    (void)trelmo::Decode_Answer(param, meter, kilowatts, state, log, [&] { return second; });
    (void)trelmo::Frame_Text(state.sr);
    return 0;
}
