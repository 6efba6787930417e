#pragma once
// The catalogue of pollable parameters: every quantity a meter can be asked for, the command that
// fetches it, how its answer is decoded and its OPC type. Built in code, never read from a file.

#include <array>
#include <cstdint>
#include <string>

#include "trelmo/model/meter_record.h"

namespace trelmo {

// VARIANT type codes used by the catalogue.
inline constexpr uint16_t kVtR8 = 5;
inline constexpr uint16_t kVtDate = 7;
inline constexpr uint16_t kVtBstr = 8;
inline constexpr uint16_t kVtBool = 11;

struct TSET4TMParams {
    std::string Name;
    std::string Comment;
    int32_t PeriodOprosa = 0;
    uint8_t KodZaprosa1 = 0;
    uint8_t KodParametra2 = 0;
    std::string Parametry;
    std::array<int32_t, 11> SsilkiNaDrugie{};  // positions 1..10; 3..10 link answer values 1..8
    int32_t Kol_Otvetov_v_Zaprose = 0;
    std::string Formula;
    bool Flag_Proveden_Opros = false;
    uint16_t vtDataType = kVtR8;
    int32_t Koeff = 0;
    int32_t TypeAnswer = 0;
    int32_t TypeAnswerFormulaPeresch = 0;
    int32_t TypeParamPQS = 0;
    bool Can_Be_Zach = false;
    std::string KodKomandi;
    std::string Simvol_podKomandi;
    std::string Komand_in_answer;
};

// Number of filled entries (0..594) and the pseudo-parameters every meter carries.
inline constexpr int kCatalogueEntries = 595;
inline constexpr int OprosChParam = kCatalogueEntries - 1 + 2;  // 596: poll in progress
inline constexpr int DateOprosChParam = OprosChParam + 1;       // 597: time of the last good poll

struct Catalogue {
    std::array<TSET4TMParams, kMaxParams + 1> Params;
    bool P_S_Q_kVt = false;  // the unit setting the catalogue was built with

    const TSET4TMParams& operator[](int number) const { return Params.at(static_cast<std::size_t>(number)); }
};

// Fills every entry; descriptions of entries 1..8 read in kW/kvar when P_S_Q_kVt is on, else W/var.
void Build_Catalogue(Catalogue& catalogue, bool P_S_Q_kVt);

}  // namespace trelmo
