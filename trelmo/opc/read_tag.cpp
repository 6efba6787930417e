#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/com/utf16.h"
#include "platform/com/variant_compare.h"
#include "platform/com/variant_convert.h"
#include "trelmo/opc/tag_handlers.h"

namespace trelmo {
namespace {

using platform::Variant;

// One tag's cells, read together under the guard.
struct TagCell {
    double value = 0;
    std::string text;
    int32_t flag = kQualityGood;
    uint16_t type = 0;
};

// Call with the guard's read side held; false when the tag lies outside the tables.
bool Read_Cell(const Tables& tables, int32_t t, TagCell& cell) {
    const auto i = static_cast<std::size_t>(t);
    if (t < 0 || i >= tables.Values.size() || i >= tables.StrValues.size() || i >= tables.Tags.size())
        return false;
    cell = {tables.Values[i], tables.StrValues[i], tables.Tags[i].Quality, tables.Tags[i].vtDataType};
    return true;
}

bool Equal(const Variant& a, const Variant& b) {
    return platform::VarCmp(a.get(), b.get()) == platform::VARCMP_EQ;
}

double As_Bit(const Variant& value) {
    Variant boolean;
    if (platform::FAILED(platform::VariantChangeType(boolean.ptr(), &value.get(), 0, platform::VT_BOOL)))
        throw std::invalid_argument("value is no Boolean");
    return boolean.get().boolVal != platform::VARIANT_FALSE ? 1.0 : 0.0;
}

// Only the two qualities a read sets are told apart; 28 passes for either.
bool Same_Quality(uint16_t quality, int32_t flag) {
    return !(quality == platform::OPC_QUALITY_GOOD && flag != kQualityGood) &&
           !(quality == platform::OPC_QUALITY_BAD && flag == kQualityGood);
}

bool Unchanged(const sOPCNodeValue& node, const TagCell& cell) {
    switch (cell.type) {
        case platform::VT_BOOL:
            return As_Bit(node.CurrentValue) == cell.value && Same_Quality(node.Quality, cell.flag);
        case platform::VT_BSTR:
            // A text keeps its quality and stamp until the text itself changes.
            return Equal(Variant(platform::Utf8ToUtf16(cell.text)), node.CurrentValue);
        default:
            return Equal(Variant(cell.value), node.CurrentValue) && Same_Quality(node.Quality, cell.flag);
    }
}

void Store(sOPCNodeValue& node, const TagCell& cell) {
    switch (cell.type) {
        case platform::VT_BOOL:
            node.CurrentValue = Variant(cell.value == 1.0);
            break;
        case platform::VT_DATE:
            node.CurrentValue = Variant::FromDate(cell.value);
            node.BeforeValue = Variant(cell.value);
            break;
        case platform::VT_BSTR:
            node.CurrentValue = Variant(platform::Utf8ToUtf16(cell.text));
            node.BeforeValue = node.CurrentValue;
            break;
        default:
            node.CurrentValue = Variant(cell.value);
            node.BeforeValue = node.CurrentValue;
            break;
    }
}

void Update(const TagContext& context, sOPCNode& n, const TagCell& cell) {
    n.WithValue([&](sOPCNodeValue& node) {
        if (!node.CurrentValue.empty() && Unchanged(node, cell))
            return;
        // Asked only on a change: most reads of a subscription find none.
        node.LastUpdate = context.clock.NowLocal();
        node.Quality = cell.flag == kQualityGood ? platform::OPC_QUALITY_GOOD : platform::OPC_QUALITY_BAD;
        Store(node, cell);
    });
}

}  // namespace

void ReadTag(const TagContext& context, sOPCNode& n) {
    TagCell cell;
    {
        const auto lock = context.guard.Read();
        if (!Read_Cell(context.tables, n.Ident, cell))
            throw std::out_of_range("tag number outside the tables");
    }
    Update(context, n, cell);
}

void ReadTags(const TagContext& context, std::span<sOPCNode* const> nodes,
              const std::function<void(sOPCNode&)>& failed) {
    std::vector<TagCell> cells(nodes.size());
    std::vector<bool> found(nodes.size());
    {
        // One hold of the guard for the whole batch keeps the main thread waiting only briefly.
        const auto lock = context.guard.Read();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            found[i] = Read_Cell(context.tables, nodes[i]->Ident, cells[i]);
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        try {
            if (!found[i])
                throw std::out_of_range("tag number outside the tables");
            Update(context, *nodes[i], cells[i]);
        } catch (...) {
            failed(*nodes[i]);
        }
    }
}

}  // namespace trelmo
