/*
 * Builds the address space from the meter list as one piece of work on the main thread. The order
 * matters: the list is loaded, tags are numbered, the tables are enlarged to fit, and only then
 * are branches and leaves added, since each leaf writes its type into the tag table. An exception
 * is carried back to the calling thread in an exception_ptr.
 */
#include "trelmo/opc/tag_tree.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "trelmo/model/table_bounds.h"
#include "trelmo/model/tag_numbers.h"

namespace trelmo {
namespace {

void Fit_Tables(Tables& tables, std::size_t entries) {
    // Sizes never shrink here: with 100 values, 80 texts and 90 entries needed, the resize asks
    // for 100, so no value is cut off.
    if (tables.Values.size() < entries || tables.StrValues.size() < entries)
        tables.Resize_Values(std::max({entries, tables.Values.size(), tables.StrValues.size()}));
    if (tables.Tags.size() < entries)
        tables.Resize_Tags(entries);
}

// One leaf of a meter and the tag entry's type; the tables reach every tag number by now.
TIndent& Add_Meter_Leaf(sOPC& root, Tables& tables, const TSET4TM& meter, int32_t tag,
                        const std::string& name, platform::VARTYPE type, platform::DWORD rights) {
    root.AddLeaf(meter.Nachalo_Tag_OPC, tag, name, type, rights);
    // The checked access throws for a tag outside the table, including a negative one, which the
    // cast turns into a huge index.
    TIndent& entry = tables.Tags.at(static_cast<std::size_t>(tag));
    entry.vtDataType = type;
    return entry;
}

void Build_On_Main(sOPC& root, const TagContext& context) {
    // Holding the shared pointer keeps this catalogue alive for the whole build, even if another
    // takes its place.
    const std::shared_ptr<const Catalogue> catalogue = context.catalogue();
    if (!catalogue)
        throw std::logic_error("no catalogue");
    const Catalogue& Params = *catalogue;

    // Held to the end of the build, so readers see neither a half-loaded meter list nor tables in
    // the middle of a resize.
    const auto lock = context.guard.Write();
    Tables& tables = context.tables;
    tables.Kol_SET4TM = 0;
    context.load_meter_list(tables);
    Fit_Tables(tables, static_cast<std::size_t>(Assign_Tag_Numbers(tables)));

    const std::size_t count = MeterCount(tables);
    // Meters count from 1, and the same number serves as slot and fallback name: an unnamed third
    // meter becomes "Seb3".
    for (std::size_t i = 1; i <= count; ++i) {
        const TSET4TM& meter = tables.Meters[i];
        const auto slot = static_cast<int32_t>(i);
        root.AddBranch(0, meter.Nachalo_Tag_OPC, meter.Name.empty() ? "Seb" + std::to_string(i) : meter.Name);

        const TSET4TMParams& alarm = Params[0];
        Add_Meter_Leaf(root, tables, meter, meter.Alarm_Tag_OPC, alarm.Name, alarm.vtDataType,
                       platform::OPC_READABLE);

        for (int32_t j = 1; j <= SelectedCount(meter); ++j) {
            const auto index = static_cast<std::size_t>(j);
            // The position among the selected parameters is not the catalogue index; the meter's
            // own array translates one into the other, and a parallel array gives the tag.
            const TSET4TMParams& param = Params[meter.Numbers_Of_Params_Which_IN_Opros[index]];
            TIndent& entry = Add_Meter_Leaf(root, tables, meter, meter.Num_Of_Tags_Which_IN_Opros[index],
                                            param.Name, param.vtDataType, platform::OPC_READABLE);
            entry.Name = param.Name;
            entry.NamePC = meter.Name;
            entry.NomerPC = slot;
        }

        Add_Meter_Leaf(root, tables, meter, meter.opros_ch_Tag_OPC, "Opros_DEV", platform::VT_BOOL,
                       platform::OPC_READABLE | platform::OPC_WRITEABLE)
            .NomerPC = slot;
        Add_Meter_Leaf(root, tables, meter, meter.date_opros_ch_Tag_OPC, "Date_Last_opros", platform::VT_DATE,
                       platform::OPC_READABLE)
            .NomerPC = slot;
    }
}

}  // namespace

void BuildTagTree(sOPC& root, const TagContext& context) {
    bool ran = false;
    std::exception_ptr failure;
    // Capturing locals by reference works because run_on_main returns only after the work has run,
    // or without running it.
    context.run_on_main([&] {
        ran = true;
        // The main thread's loop must not see the failure; the building client does.
        try {
            Build_On_Main(root, context);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    // Without this check, work that was never run would look like a finished build, as no
    // exception was caught either.
    if (!ran)
        throw std::runtime_error("the main thread did not build the address space");
}

}  // namespace trelmo
