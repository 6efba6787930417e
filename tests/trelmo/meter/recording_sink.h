/*
 * Each publication is written as an "out" line, stored in publications, spread over linked entries
 * if it is a group answer, and then passed to the on_publish hook. Tests can thus compare the
 * transcript, inspect the stored records, or react at the moment of a publication. The transcript
 * and catalogue are held by reference and must outlive the sink.
 */
#pragma once
// A value sink that writes each publication into the transcript and, like the value bridge, spreads
// a group answer over the selected entries it links to and lists them filled.

#include <functional>
#include <string>
#include <vector>

#include "platform/datetime/ole_date.h"
#include "platform/numfmt/number_format.h"
#include "tests/trelmo/meter/transcript.h"
#include "trelmo/meter/value_sink.h"
#include "trelmo/model/catalogue.h"

namespace trelmo {

// Holds plain copies of the fields, so a record can still be checked after the publication it came
// from is gone.
struct Recorded {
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

    PublishResult Publish(const Publication& p) override {
        const int32_t G = p.GlobNomerPerem;
        const int32_t tag = p.NomerOf_Tag_OPC_of_Param;
        const std::string& text = p.answer.New_String_ValueInThread;
        const bool alarm = p.answer.Alarm;
        // The poll time is an OLE date and is written as a stamp; other values use the general
        // number format.
        std::string line = "out #" + std::to_string(p.Tekush_Nomer) + " " + Name(G) +
                           " tag=" + std::to_string(tag) + " v=" +
                           (G == DateOprosChParam ? platform::FormatHandoffStamp(p.ValueNew)
                                                  : platform::FormatGeneral(p.ValueNew));
        if (!text.empty())
            line += " text=\"" + text + "\"";
        transcript_.Add(line + (alarm ? " alarm" : ""));
        publications.push_back({p.Tekush_Nomer, G, p.ValueNew, tag, alarm});
        PublishResult result;
        // The bound is tested before the lookup because numbers from kMaxParams up have no
        // catalogue entry.
        if (G < kMaxParams && (catalogue_[G].TypeAnswer == 16 || catalogue_[G].TypeAnswer == 17))
            result.filled = Fill_Group(p, catalogue_[G]);
        // Called last, so the record and any fill lines are already in place when a hook stops the
        // thread.
        if (on_publish)
            on_publish(publications.back());
        return result;
    }

    std::vector<Recorded> publications;
    std::function<void(const Recorded&)> on_publish;

  private:
    // The poll state and poll time are matched by their own numbers before the range check, so
    // they never show as a "call(N)" entry.
    std::string Name(int32_t G) const {
        if (G == OprosChParam)
            return "Opros_DEV";
        if (G == DateOprosChParam)
            return "Date_Last_opros";
        if (G >= kMaxParams)
            return "call(" + std::to_string(G) + ")";
        return catalogue_[G].Name;
    }

    std::vector<int32_t> Fill_Group(const Publication& p, const TSET4TMParams& group) {
        std::vector<int32_t> filled;
        // Without a meter there is no selection to spread the answer over, so nothing is reported
        // as filled.
        if (!p.meter)
            return filled;
        const TSET4TM& meter = *p.meter;
        for (int32_t j = 1; j <= meter.Kol_Params; ++j)
            for (int k = 1; k <= 8; ++k) {
                // Links sit two places further on than the values: k = 1 pairs link 3 with
                // E_peresch[1], and k = 8 pairs link 10 with E_peresch[8].
                const int32_t L = group.SsilkiNaDrugie[k + 2];
                if (L != meter.Numbers_Of_Params_Which_IN_Opros[j])
                    continue;
                // The list follows the order of the meter's selection, not that of the group's
                // links.
                filled.push_back(L);
                transcript_.Add("  fill " + catalogue_[L].Name +
                                " tag=" + std::to_string(meter.Num_Of_Tags_Which_IN_Opros[j]) +
                                " v=" + platform::FormatGeneral(p.answer.E_peresch[k]));
            }
        return filled;
    }

    Transcript& transcript_;
    const Catalogue& catalogue_;
};

}  // namespace trelmo
