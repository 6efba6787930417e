#pragma once
// The one-minute tables: every block becomes one row of its table "TI1min_" + meter name, which is
// created by the first block of a meter and gains a column whenever a new tag arrives.

#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbfeeder/core/loader_context.h"
#include "dbfeeder/loader/table_cache.h"
#include "dbfeeder/loader/ti_block.h"

namespace dbfeeder {

class MinuteStore {
  public:
    MinuteStore(LoaderContext& context, TableCache& tables) : context_(context), tables_(tables) {}

    // "Store block": true when the block counts as stored. A failed insert is tried once more after
    // the table was prepared (created, or given the missing columns), unless the hold flag is set.
    // A block stored at the first attempt refreshes "TI" when `current` is set. `id` is the block's
    // place in its file: with a file's progress tracked (Track), the count up to it is recorded
    // with the row.
    static constexpr std::size_t kUntracked = static_cast<std::size_t>(-1);
    bool Store_Block(const TI_Block& block, bool current, std::size_t id = kUntracked);
    // After a block was not stored: whether trying it again cannot help (a refused name, or a
    // statement the server refused while the connection stood), unlike a lost connection.
    bool Failure_Lasts() const { return failure_lasts_; }

    // Records a file's progress: `record(n)` runs inside the transaction that commits the blocks
    // before n (ids are the blocks' places in the file, settled in order). Empty: nothing recorded.
    using Progress = std::function<bool(std::size_t blocks_done)>;
    void Track(Progress record) { progress_ = std::move(record); }
    // Creates the block's table or adds its missing columns ahead of its insert, so that a backlog
    // block keeps to the transactions that record the progress.
    void Prepare(const TI_Block& block);

    // Backlog blocks (no "TI" refresh) are inserted in transactions of many blocks, their rows sent
    // table by table just before the commit (by COPY on PostgreSQL). Append returns
    // false when the block needs the full path of Store_Block instead (its table or a column is
    // missing): the open transaction is then committed first. Each block's outcome reaches `done`
    // once it is settled: at the commit, or by Store_Block when the transaction failed and its
    // blocks were stored again one by one. A block's `notes` (its reading warnings) are logged just
    // before it is settled, so the log reads as if every block had been stored on its own.
    using Outcome = std::function<void(std::size_t id, bool stored)>;
    bool Append(const TI_Block& block, const std::vector<std::string>& notes, std::size_t id,
                const Outcome& done);
    void Flush(const Outcome& done);
    // Rolls back an open transaction whose blocks are then not stored (an error ends the scan).
    void Abandon();

  private:
    struct Table;
    // The statement for one shape of block (table, tags, which values are given); made once.
    struct Shape {
        bool Fits(const TI_Block& block) const;

        Table* table = nullptr;
        std::vector<std::pair<std::string, bool>> signature;  // tag and whether its value is empty
        std::string sql;
        std::string into;                    // the table and
        std::string columns;                 // the columns the rows go to, as `sql` names them
        std::vector<std::size_t> entries;    // the entries bound after DTa, in order
        std::optional<std::string> refused;  // the first name that cannot be quoted
        unsigned fits_generation = ~0u;      // table cache generation when it last fitted a batch
    };
    // Rows of one shape that came one after another.
    struct Rows {
        const Shape* shape;
        std::vector<SqlValue> values;
    };
    // The shapes of one block name and the rows of the open batch for its table, in file order.
    struct Table {
        std::list<Shape> shapes;
        std::vector<Rows> runs;
    };
    struct Insert {
        Shape* shape;
        std::vector<SqlValue> params;
        bool bindable = true;
    };
    struct Pending {
        const TI_Block* block;
        const std::vector<std::string>* notes;
        std::size_t id;
    };

    Shape& Shape_Of(const TI_Block& block);
    Insert Build_Insert(const TI_Block& block);
    // Appends the block's values in the order of `shape`'s statement; false when one cannot be bound.
    static bool Append_Values(const TI_Block& block, const Shape& shape, std::vector<SqlValue>& out);
    // Sends the rows of the open batch; false (rows may have gone in) when one insert failed.
    bool Insert_Batch();
    void Clear_Batch();
    // A cleared vector of an earlier batch: the next batch fills the same memory.
    std::vector<SqlValue> Spare_Values();
    bool Run(const Insert& insert);
    // The insert and the progress up to `id` in one transaction.
    bool Run_Tracked(const Insert& insert, std::size_t id);
    void Record_Untransacted(std::size_t id);
    void Log_Failure(const TI_Block& block, bool database_error);
    // Creates the table unless the hold flag is set, then makes sure "TI" has the block's rows.
    void Create_Minute_Table(const TI_Block& block);
    void Prepare_Table(const TI_Block& block);
    void Reconnect_Count();
    bool Fits_Batch(const TI_Block& block, Shape& shape);
    void Replay(const Outcome& done);
    void Log_Notes(const Pending& pending);

    LoaderContext& context_;
    TableCache& tables_;
    std::vector<Pending> pending_;
    std::vector<Table*> batch_;  // the tables that have rows in the open batch, as they came
    std::vector<SqlValue> row_;  // the values of the block being appended
    std::vector<std::vector<SqlValue>> spare_;
    Progress progress_;
    bool failure_lasts_ = false;
    std::unordered_map<std::string, Table> shapes_;  // by block name
};

// The tags that become columns: entries with a name, the first of names that differ only in case.
std::vector<const TI_Entry*> Column_Entries(const TI_Block& block);

}  // namespace dbfeeder
