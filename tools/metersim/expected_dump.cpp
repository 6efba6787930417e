/*
 * Writes out what each meter would answer at a given time, either as one JSON line covering the
 * catalogue or as a text listing of profile records. Both take their data from Meter::Read with
 * the same `now`, and pair the raw answer with the value expected from decoding it. In the JSON,
 * EntryJson builds each catalogue entry, Answer wraps the reading's body as a complete answer, and
 * Quoted does the escaping.
 */
#include "tools/metersim/expected_dump.h"

#include <charconv>
#include <cstdio>

#include "tools/metersim/ascii_frame.h"
#include "tools/metersim/catalogue.h"
#include "tools/metersim/civil_time.h"

namespace metersim {
namespace {

// Shortest decimal form, as the profile files and JSON want it.
std::string Decimal(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer suffices. to_chars
    // writes no terminating null, hence the explicit end pointer.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// UTF-8 for code points below 0x800, which covers the single bytes passed in: 0xE9 becomes C3 A9.
void AppendCodePoint(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// With bytes_as_code_points set, each byte from 0x80 up becomes the code point of the same number,
// so a reader can recover raw answer bytes. Without it such bytes pass through unchanged, so the
// text must already be UTF-8.
std::string Quoted(std::string_view text, bool bytes_as_code_points) {
    std::string out = "\"";
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative and would otherwise land in the
        // control character branch.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c >= 0x80 && bytes_as_code_points) {
            AppendCodePoint(out, c);
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string Answer(const Meter& meter, const Reading& reading) {
    return Quoted(MakeAnswer(meter.Setup().address, reading.body), true);
}

std::string EntryJson(Meter& meter, const CatalogueEntry& entry, std::int64_t now) {
    // One reading supplies both the answer and the expected value, so the two cannot disagree.
    const Reading reading = meter.Read(entry.request, now);
    std::string out = "{\"no\":" + std::to_string(entry.number) + ",\"name\":" + Quoted(entry.name, false) +
                      ",\"request\":" + Quoted(entry.request, false) +
                      ",\"answer\":" + Answer(meter, reading);
    const Expected& e = reading.expected;
    switch (e.kind) {
        case Expected::Kind::kNumber:
            // value_index picks this entry's number out of those the reading carries.
            out += ",\"value\":" + Decimal(e.values.at(static_cast<std::size_t>(entry.value_index)));
            break;
        case Expected::Kind::kText:
            out += ",\"text\":" + Quoted(e.text, false);
            break;
        case Expected::Kind::kDate:
            out += ",\"date\":" + Quoted(e.text, false);
            break;
        case Expected::Kind::kNone:
            break;
    }
    return out + "}";
}

}  // namespace

std::string ExpectedJson(const std::vector<MeterRef>& meters, std::int64_t now) {
    std::string out = "{\"time\":" + Quoted(FormatCivil(now), false) + ",\"meters\":[";
    for (std::size_t i = 0; i < meters.size(); ++i) {
        Meter& meter = *meters[i].meter;
        if (i > 0)
            out += ',';
        out += "{\"endpoint\":" + Quoted(meters[i].endpoint, false) +
               ",\"address\":" + Quoted(meter.Setup().address, false) +
               ",\"seed\":" + std::to_string(meter.Setup().seed) +
               ",\"limit_kw\":" + std::to_string(meter.LimitPowerKw()) +
               ",\"link\":" + Answer(meter, meter.Read("R", now)) + ",\"entries\":[";
        bool first = true;
        for (const CatalogueEntry& entry : Catalogue()) {
            if (!first)
                out += ',';
            first = false;
            out += EntryJson(meter, entry, now);
        }
        out += "]}";
    }
    return out + "]}";
}

std::string ProfileListing(const std::vector<MeterRef>& meters, std::int64_t now) {
    std::string out;
    for (const MeterRef& ref : meters) {
        // Records are numbered from 1 and requested with four digits, so the first request is
        // "?0001".
        for (int record = 1; record <= 2976; ++record) {
            char number[8];
            std::snprintf(number, sizeof number, "%04d", record);
            const Reading reading = ref.meter->Read("?" + std::string(number), now);
            const Expected& e = reading.expected;
            // substr(1) drops the body's leading character; an empty body would throw
            // std::out_of_range.
            out += ref.endpoint + ":" + ref.meter->Setup().address + " " + number + " " +
                   reading.body.substr(1) + " ";
            // Relies on the reading carrying at least two values, since these indexes are
            // unchecked.
            out += e.text + ";" + Decimal(e.values[0]) + ";" + Decimal(e.values[1]) + ";-;-;\n";
        }
    }
    return out;
}

}  // namespace metersim
