#pragma once
// The meters on one line, as on an RS-485 bus: every meter hears every request and only the
// addressed one answers. A request nobody's address matches, or with a wrong sum, gets no answer.

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "tools/metersim/fault.h"
#include "tools/metersim/meter.h"

namespace metersim {

struct Station {
    std::unique_ptr<Meter> meter;
    Fault fault;
    std::uint64_t noise = 0;  // random source of garbage answers
};

class Bus {
  public:
    explicit Bus(int baud) : baud_(baud) {}

    int Baud() const { return baud_; }
    Station& Add(MeterSetup setup, Fault fault = {});
    std::deque<Station>& Stations() { return stations_; }

    // Parts of the reply to one request frame ("#" .. CR); empty when nobody answers.
    Reply Handle(std::string_view frame, std::int64_t meter_time);

  private:
    int baud_;
    std::deque<Station> stations_;
};

}  // namespace metersim
