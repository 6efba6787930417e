#include "trelmo/meter/tcp_channel.h"

#include <algorithm>
#include <span>
#include <utility>

#include "platform/datetime/ole_date.h"
#include "trelmo/meter/answer_frame_end.h"
#include "trelmo/meter/exchange_log_file.h"
#include "trelmo/meter/frame.h"
#include "trelmo/meter/frame_log.h"

namespace trelmo {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kStartPause{1000};
constexpr milliseconds kSendPause{10};
constexpr milliseconds kReadPause{8};
constexpr milliseconds kShortAnswerPause{500};
constexpr milliseconds kFirstRetryPause{1000};
constexpr milliseconds kSecondRetryPause{6000};
constexpr milliseconds kNoLinkPause{800};
constexpr std::chrono::seconds kReconnectAfter{40};
constexpr std::size_t kShortAnswer = 5;  // this long or shorter: more is awaited
constexpr std::size_t kFastReadLimit = 2048;

}  // namespace

TcpChannel::TcpChannel(std::string Host_Thread, int32_t Port_Thread, const Settings& settings,
                       platform::TimeSource& clock, ExchangeLog& log, TcpTimeouts timeouts)
    : Host_Thread_(std::move(Host_Thread)),
      Port_Thread_(Port_Thread),
      Timeout_Obmen_(std::max(0, settings.Timeout_Merc230)),
      fast_frame_end_(settings.Fast_Frame_End),
      clock_(clock),
      log_(log),
      timeouts_(timeouts) {}

// The pause gives a converter time to get ready after the connect. With fast frame end on, a
// converter that accepted the connection is asked at once; one that fails that first exchange
// still gets the pause before the next.
void TcpChannel::Start() {
    const bool connected = Connect();
    if (connected)
        Log_Stamped(" Connect OK ");
    start_pause_owed_ = fast_frame_end_ && connected;
    if (!start_pause_owed_)
        clock_.Sleep(kStartPause);
}

void TcpChannel::Send_Packet(const std::string& frame) {
    stale_bytes_ = 0;
    if (client_.Connected()) {
        stale_bytes_ = client_.BytesWaiting();
        // A converter that stops taking bytes gets as long as one that does not answer.
        if (client_.Write(frame, timeouts_.read).error) {
            Log_Stamped("  " + Peer() + " ошибка отправки байт " + Frame_Text(Mask_Password(frame)));
        } else {
            Date_TimeLastOprosGood_ = clock_.NowLocal();
            silence_since_ = clock_.Monotonic();
        }
    }
    clock_.Sleep(kSendPause);
    Log_Stamped(Sent_Frame_Line(frame));
}

// Fast frame end: the fixed pause of 8 + T ms before the read only gives the answer time to arrive
// before the waiting bytes are taken. Here the read starts at once and ends as soon as the bytes
// form a whole frame; a gap of 8 + T ms after a byte ends it too, so an incomplete answer is cut
// where the pause would have cut it and then gets the same waits for its rest. Bytes that were
// waiting before the request went out take the pause as before.
std::string TcpChannel::Read_Packet() {
    std::string sr;
    const bool fast = fast_frame_end_ && stale_bytes_ == 0;
    if (!fast) {
        clock_.Sleep(kReadPause);
        clock_.Sleep(Timeout_Obmen_);
    }
    if (client_.Connected()) {
        if (!Collect(sr, fast)) {
            Log_Read_Error();
            sr.clear();
        } else if (!sr.empty() && sr.front() != '~') {
            Log(" начало пакета не то " + Frame_Text(sr));
            sr.clear();
        }
    } else {
        Restore_Link();
    }
    Log_Stamped(Received_Answer_Line(sr));
    if (std::exchange(start_pause_owed_, false) && sr.empty())
        clock_.Sleep(kStartPause);
    return sr;
}

void TcpChannel::Close() {
    client_.Disconnect();
}

bool TcpChannel::Connect() {
    if (Port_Thread_ < 0 || Port_Thread_ > 0xFFFF)
        return false;
    if (client_.Connect(Host_Thread_, static_cast<uint16_t>(Port_Thread_), timeouts_.connect))
        return false;
    Date_TimeLastOprosGood_ = clock_.NowLocal();
    silence_since_ = clock_.Monotonic();
    return true;
}

// False when the link failed or the first byte never came.
bool TcpChannel::Collect(std::string& sr, bool fast) {
    return Read_First(sr, fast) && Complete_Short(sr);
}

bool TcpChannel::Read_First(std::string& sr, bool fast) {
    std::string received(fast ? kFastReadLimit : 1, '\0');
    platform::ReadLimits limits{timeouts_.read, std::nullopt};
    platform::FrameComplete complete;
    if (fast) {
        limits.interval = kReadPause + Timeout_Obmen_;
        complete = Is_Whole_Answer;
    }
    received.resize(client_.Read(received, limits, complete).size);
    if (received.empty())
        return false;
    sr = std::move(received);
    Take_Waiting(sr);
    Log_Stamped(" RecvBufferSize " + std::to_string(sr.size() - 1) + "  " + Hex_Str(sr.substr(0, 1)));
    return true;
}

// An answer of one to five characters is given time to be completed: T + 500 ms, then for one
// that starts like an answer 1000 ms and one more read, and if still short 6000 ms and another.
bool TcpChannel::Complete_Short(std::string& sr) {
    if (sr.empty() || sr.size() > kShortAnswer)
        return true;
    Log(" принят неполный пакет " + Frame_Text(sr));
    clock_.Sleep(Timeout_Obmen_);
    clock_.Sleep(kShortAnswerPause);
    if (sr.front() == '~') {
        clock_.Sleep(kFirstRetryPause);
        if (!Read_More(sr))
            return false;
    }
    if (sr.size() > kShortAnswer)
        return true;
    Log(" опять принят неполный пакет " + Frame_Text(sr));
    if (sr.front() == '~') {
        clock_.Sleep(kSecondRetryPause);
        return Read_More(sr);
    }
    return true;
}

// One more byte, waiting up to the read time-out, then all that is waiting. A time-out keeps what
// came before; a failed link does not.
bool TcpChannel::Read_More(std::string& sr) {
    char byte = 0;
    const platform::ReadResult result = client_.Read(std::span(&byte, 1), {timeouts_.read, std::nullopt});
    if (result.size == 1) {
        sr += byte;
        Take_Waiting(sr);
        return true;
    }
    if (result.end == platform::ReadEnd::TimedOut) {
        Log_Stamped(" вышел таймаут " + Peer());
        return true;
    }
    return false;
}

void TcpChannel::Take_Waiting(std::string& sr) {
    std::string waiting(client_.BytesWaiting(), '\0');
    if (waiting.empty())
        return;
    waiting.resize(client_.Read(waiting, {milliseconds(0), std::nullopt}).size);
    sr += waiting;
}

void TcpChannel::Restore_Link() {
    clock_.Sleep(kNoLinkPause);
    Log(" нет соединения c " + Peer());
    if (silence_since_ && clock_.Monotonic() - *silence_since_ <= kReconnectAfter)
        return;
    Log(" пробую убрать соединение  " + Peer());
    client_.Disconnect();
    Log(" пробую соединиться с  " + Peer());
    if (!Connect()) {
        // The next attempt waits another 40 seconds, however long a failed connect takes.
        silence_since_ = clock_.Monotonic();
        Log_Read_Error();
    }
}

void TcpChannel::Log_Read_Error() {
    Log_Stamped(" ошибка при чтении пакета от " + Peer() + " последний опрос " +
                platform::FormatDateTimeText(Date_TimeLastOprosGood_));
}

void TcpChannel::Log(const std::string& text) {
    log_.Write_Log_Line(text);
}

void TcpChannel::Log_Stamped(const std::string& text) {
    Write_Stamped_Line(log_, clock_, text);
}

std::string TcpChannel::Peer() const {
    return Host_Thread_ + ":" + std::to_string(Port_Thread_);
}

}  // namespace trelmo
