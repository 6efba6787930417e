#pragma once
// The answer classes of the catalogue (TSET4TMParams::TypeAnswer): how the answer to an entry's
// request is decoded. The numbers are those the catalogue stores.

#include <cstdint>

namespace trelmo {

enum class AnswerClass : int32_t {
    Alarm = 0,
    PowerSum = 10,
    Frequency = 11,
    Limit = 12,
    Energy = 14,
    DayStartEnergy = 15,
    PhasePowers = 16,       // a group answer: total and phase powers, active and reactive
    CurrentsVoltages = 17,  // a group answer: phase currents and voltages
    DateTime = 30,
    Category = 31,
    TimeOfDay = 32,
    TariffZone = 33,
    SummerWinterSwitch = 34,
    OutputMode = 35,
    ShowsReducedTariff = 40,
    ShowsPeakTariff = 41,
    ShowsMainTariff = 42,
    ShowsPenaltyTariff = 43,
    ShowsTariffSum = 44,
    ShowsDate = 45,
    ShowsTime = 46,
    SingleTariffAllowed = 47,
    DisplayTime = 50,
};

inline AnswerClass Answer_Class_Of(int32_t TypeAnswer) {
    return static_cast<AnswerClass>(TypeAnswer);
}

// The answer carries several values, spread over the entries linked to it.
inline bool Is_Group_Answer(int32_t TypeAnswer) {
    return Answer_Class_Of(TypeAnswer) == AnswerClass::PhasePowers ||
           Answer_Class_Of(TypeAnswer) == AnswerClass::CurrentsVoltages;
}

}  // namespace trelmo
