/*
 * Keeps each Out_Value call twice, as a readable transcript line and as a Publication whose
 * numbers a test can compare. For a group parameter Fill_Group then marks the linked entries, and
 * on_publish runs last, so a hook sees the thread already filled. The transcript and the catalogue
 * are held by reference and must outlive the sink.
 */
#pragma once
// A value sink that writes each publication into the transcript and, like the value bridge, spreads
// a group answer over the selected entries it links to and marks them filled in the thread.

#include <functional>
#include <string>
#include <vector>

#include "platform/datetime/ole_date.h"
#include "platform/numfmt/number_format.h"
#include "tests/trelmo/meter/transcript.h"
#include "trelmo/meter/polling_thread.h"
#include "trelmo/meter/value_sink.h"
#include "trelmo/model/catalogue.h"

namespace trelmo {

struct Publication {
    int32_t slot;
    int32_t G;
    double value;
    int32_t tag;
    bool alarm;
};

class RecordingSink final : public ValueSink {
  public:
    RecordingSink(Transcript& transcript, const Catalogue& catalogue)
        : transcript_(transcript), catalogue_(catalogue) {}

    void Out_Value(TOpros_device& thread, int32_t Tekush_Nomer, int32_t G, double value,
                   const std::string& text, int32_t tag) override {
        const bool alarm = thread.Answer.Alarm;
        std::string line =
            "out #" + std::to_string(Tekush_Nomer) + " " + Name(G) + " tag=" + std::to_string(tag) + " v=" +
            (G == DateOprosChParam ? platform::FormatHandoffStamp(value) : platform::FormatGeneral(value));
        if (!text.empty())
            line += " text=\"" + text + "\"";
        transcript_.Add(line + (alarm ? " alarm" : ""));
        publications.push_back({Tekush_Nomer, G, value, tag, alarm});
        // Numbers from kMaxParams up have no catalogue entry, so the bound comes before the
        // lookup.
        if (G < kMaxParams && (catalogue_[G].TypeAnswer == 16 || catalogue_[G].TypeAnswer == 17))
            Fill_Group(thread, catalogue_[G]);
        // The hook gets a reference into the vector, valid until the next publication is added.
        if (on_publish)
            on_publish(thread, publications.back());
    }

    std::vector<Publication> publications;
    std::function<void(TOpros_device&, const Publication&)> on_publish;

  private:
    std::string Name(int32_t G) const {
        if (G == OprosChParam)
            return "Opros_DEV";
        if (G == DateOprosChParam)
            return "Date_Last_opros";
        if (G >= kMaxParams)
            return "call(" + std::to_string(G) + ")";
        return catalogue_[G].Name;
    }

    // Link k of the group sits at SsilkiNaDrugie[k + 2], so links 1 to 8 are elements 3 to 10, and
    // its value is E_peresch[k]. A link to a parameter the meter's list does not hold is passed
    // over; one listed twice gives two fill lines with their own tags.
    void Fill_Group(TOpros_device& thread, const TSET4TMParams& group) {
        const TSET4TM& meter = thread.SET4_Thread[thread.Tekush_Nomer];
        for (int32_t j = 1; j <= meter.Kol_Params; ++j)
            for (int k = 1; k <= 8; ++k) {
                const int32_t L = group.SsilkiNaDrugie[k + 2];
                if (L != meter.Numbers_Of_Params_Which_IN_Opros[j])
                    continue;
                // Indexed by parameter number L, not by the list position j, which picks the tag
                // below.
                thread.TypParOproshen[L] = true;
                transcript_.Add("  fill " + catalogue_[L].Name +
                                " tag=" + std::to_string(meter.Num_Of_Tags_Which_IN_Opros[j]) +
                                " v=" + platform::FormatGeneral(thread.Answer.E_peresch[k]));
            }
    }

    Transcript& transcript_;
    const Catalogue& catalogue_;
};

}  // namespace trelmo
