/*
 * Sends one request without a body at a time over a blocking socket and cuts the answer out of a
 * byte buffer that outlives the call. Get connects when there is no valid socket, sends the
 * request and leaves the rest to Read_Answer, which calls Fill until the header block and then the
 * body are in the buffer. The socket and the buffer are shared between calls, so requests on one
 * client must follow one another.
 */
#pragma once
// A small HTTP/1.1 client for the server tests: keeps its connection alive between requests,
// reconnects when the server closed it, and can speak from any loopback address.

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/fdwait/unique_fd.h"
#include "tests/trelmo/web/loopback.h"

namespace testsupport {

struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    bool Has(const std::string& name) const { return headers.count(Lower(name)) != 0; }
    std::string Header(const std::string& name) const {
        const auto found = headers.find(Lower(name));
        return found == headers.end() ? std::string() : found->second;
    }
    static std::string Lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return text;
    }
};

class HttpClient {
  public:
    explicit HttpClient(int32_t port, const char* source = "127.0.0.1",
                        std::chrono::milliseconds patience = std::chrono::seconds(20))
        : port_(port), source_(source), patience_(patience) {}

    // Nothing when the connection failed or the answer did not come whole in time.
    std::optional<HttpAnswer> Get(const std::string& target, const std::string& method = "GET") {
        if (!sock_.Valid())
            sock_ = Connect(port_, source_);
        if (!sock_.Valid() ||
            !Send_All(sock_.Get(), method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) {
            sock_.Reset();
            return std::nullopt;
        }
        std::optional<HttpAnswer> answer = Read_Answer(method == "HEAD");
        // The value is lowered too, so "Close" also counts. Dropping the socket here makes the
        // next Get open a new one.
        if (!answer || HttpAnswer::Lower(answer->Header("Connection")) == "close")
            sock_.Reset();
        return answer;
    }

  private:
    // Adds one chunk to the buffer, waiting no longer than what is left until the deadline; false
    // on a timeout, an error or the peer's close.
    bool Fill(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{sock_.Get(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char chunk[65536];
        const ssize_t n = ::recv(sock_.Get(), chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    std::optional<HttpAnswer> Read_Answer(bool head) {
        // One deadline covers headers and body together, so a server sending a byte at a time
        // cannot stretch the wait.
        const auto deadline = std::chrono::steady_clock::now() + patience_;
        std::size_t end = 0;
        // The whole buffer is searched each time, so a blank line split between two reads is still
        // found.
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill(deadline))
                return std::nullopt;
        }
        HttpAnswer answer;
        const std::string head_text = buffer_.substr(0, end);
        buffer_.erase(0, end + 4);
        std::size_t line_end = head_text.find("\r\n");
        const std::string status_line = head_text.substr(0, line_end);
        // "HTTP/1.1 200" is 12 characters: the code takes the three from index 9.
        if (status_line.rfind("HTTP/1.", 0) != 0 || status_line.size() < 12)
            return std::nullopt;
        answer.status = std::stoi(status_line.substr(9, 3));
        while (line_end != std::string::npos) {
            const std::size_t start = line_end + 2;
            line_end = head_text.find("\r\n", start);
            const std::string line = head_text.substr(start, line_end - start);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            // "Content-Length: 12" is stored as "content-length" with "12"; a repeated name keeps
            // its last value.
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            answer.headers[HttpAnswer::Lower(line.substr(0, colon))] =
                value == std::string::npos ? std::string() : line.substr(value);
        }
        // An answer to HEAD may state a length but carries no body, so waiting for one would only
        // time out.
        const std::size_t length =
            head || !answer.Has("Content-Length") ? 0 : std::stoul(answer.Header("Content-Length"));
        while (buffer_.size() < length) {
            if (!Fill(deadline))
                return std::nullopt;
        }
        answer.body = buffer_.substr(0, length);
        // Bytes past this body stay for the next answer.
        buffer_.erase(0, length);
        return answer;
    }

    int32_t port_;
    // Only the pointer is kept: the text must outlive the client.
    const char* source_;
    std::chrono::milliseconds patience_;
    platform::UniqueFd sock_;
    std::string buffer_;
};

}  // namespace testsupport
