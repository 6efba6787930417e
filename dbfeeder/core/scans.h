#pragma once
// The file handlers the cycle runs. A handler that meets an error which must end the cycle (a file
// that does not parse, an error not caught by its own rules) throws std::exception; the cycle logs
// "Ошибка выполнении главной процедуры записи " and the exception's text and skips the rest.

namespace dbfeeder {

class Scans {
  public:
    virtual ~Scans() = default;
    virtual void ScanJournal() = 0;           // "*.Rg"
    virtual void ScanSingleBlocks() = 0;      // "*.ti"
    virtual void ScanHandoff() = 0;           // "*.TI2"
    virtual void ScanAcknowledgements() = 0;  // "*.kwt"
    // The daily run (also "Упаковать вручную" with its own day count and deletion forced on); it
    // starts with MessageLog::Housekeep.
    virtual void DailyPacking(int days_kept, bool delete_old) = 0;
    // The 60-second timer TimerArchTI.
    virtual void ThirtyMinutePacking() = 0;
};

}  // namespace dbfeeder
