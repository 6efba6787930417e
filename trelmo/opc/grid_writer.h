#pragma once
// The main window's grid of the selected meter's values, as the value bridge writes it. The window
// implements it; a program without a window uses NullGridWriter.

#include <cstdint>
#include <string>

namespace trelmo {

class GridWriter {
  public:
    virtual ~GridWriter() = default;
    // Slot of the meter whose values the grid shows; 0 when none is shown.
    virtual int32_t Selected_Meter() const = 0;
    // The application is not minimised, so value rows are worth writing.
    virtual bool Showing() const = 0;
    virtual int32_t Row_Count() const = 0;
    // Cells outside the grid are ignored.
    virtual void Set_Cell(int32_t column, int32_t row, const std::string& text) = 0;
};

class NullGridWriter final : public GridWriter {
  public:
    int32_t Selected_Meter() const override { return 0; }
    bool Showing() const override { return false; }
    int32_t Row_Count() const override { return 0; }
    void Set_Cell(int32_t, int32_t, const std::string&) override {}
};

}  // namespace trelmo
