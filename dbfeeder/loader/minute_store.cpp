#include "dbfeeder/loader/minute_store.h"

#include <set>

#include "dbfeeder/loader/add_column.h"
#include "dbfeeder/loader/current_values.h"
#include "dbfeeder/loader/refused_name.h"

namespace dbfeeder {
namespace {

constexpr int kInsertsBeforeReconnect = 100;
// Long enough that a commit writes each table's last page for many rows, short enough that the
// window answers between transactions.
constexpr std::size_t kLargestBatch = 5000;

// The PS name as Prepare table takes it: the block name less "TI1min_" in exact case or in capitals.
std::string Prepare_PS_Name(const std::string& block_name) {
    // "TI1min_Nord" gives "Nord"; with another mix of cases, such as "Ti1Min_Nord", the name stays
    // whole.
    for (std::string_view prefix : {std::string_view("TI1min_"), std::string_view("TI1MIN_")})
        if (block_name.compare(0, prefix.size(), prefix) == 0)
            return block_name.substr(prefix.size());
    return block_name;
}

}  // namespace

std::vector<const TI_Entry*> Column_Entries(const TI_Block& block) {
    std::vector<const TI_Entry*> out;
    std::set<std::string> seen;
    // Entries "Ua" and "UA" yield one column, "Ua". The pointers lead into the block and are good
    // only while its entries stay unchanged.
    for (const TI_Entry& entry : block.entries)
        if (!entry.tag.empty() && seen.insert(Lower(entry.tag)).second)
            out.push_back(&entry);
    return out;
}

// Compares tags exactly and in order, so the same tags in another order get a shape of their own.
// The table name needs no test because shapes are filed under it.
bool MinuteStore::Shape::Fits(const TI_Block& block) const {
    if (signature.size() != block.entries.size())
        return false;
    for (std::size_t i = 0; i < signature.size(); ++i)
        if (signature[i].first != block.entries[i].tag ||
            signature[i].second != block.entries[i].value.empty())
            return false;
    return true;
}

MinuteStore::Shape& MinuteStore::Shape_Of(const TI_Block& block) {
    Table& table = shapes_[block.name];
    for (Shape& shape : table.shapes)
        if (shape.Fits(block))
            return shape;
    Shape& shape = table.shapes.emplace_back();
    shape.table = &table;
    for (const TI_Entry& entry : block.entries)
        shape.signature.emplace_back(entry.tag, entry.value.empty());
    const SqlName names = context_.Names();
    if (!names.Accepts(block.name))
        shape.refused = block.name;
    for (const TI_Entry* entry : Column_Entries(block))
        if (!shape.refused && !names.Accepts(entry->tag))
            shape.refused = entry->tag;
    if (shape.refused)
        return shape;
    std::string columns = *names.Quote("DTa");
    std::string marks = "?";
    std::set<std::string> seen;
    for (std::size_t i = 0; i < block.entries.size(); ++i) {
        const TI_Entry& entry = block.entries[i];
        if (entry.tag.empty() || entry.value.empty() || !seen.insert(Lower(entry.tag)).second)
            continue;
        columns += ", " + *names.Quote(entry.tag);
        marks += ", ?";
        shape.entries.push_back(i);
    }
    shape.into = *names.Quote(block.name);
    shape.columns = columns;
    shape.sql = "INSERT INTO " + shape.into + " (" + columns + ") VALUES (" + marks + ")";
    return shape;
}

bool MinuteStore::Append_Values(const TI_Block& block, const Shape& shape, std::vector<SqlValue>& out) {
    bool bindable = true;
    out.push_back(Dialect::DateParam(block.time));
    for (const std::size_t i : shape.entries) {
        std::optional<SqlValue> value = Bound_Value(block.entries[i]);
        if (!value)
            bindable = false;
        out.push_back(value ? std::move(*value) : SqlValue{});
    }
    return bindable;
}

MinuteStore::Insert MinuteStore::Build_Insert(const TI_Block& block) {
    Insert insert{&Shape_Of(block), {}, true};
    insert.params.reserve(insert.shape->entries.size() + 1);
    insert.bindable = Append_Values(block, *insert.shape, insert.params);
    return insert;
}

bool MinuteStore::Run(const Insert& insert) {
    return insert.bindable && context_.db.Exec(insert.shape->sql, insert.params);
}

bool MinuteStore::Run_Tracked(const Insert& insert, std::size_t id) {
    if (!progress_ || id == kUntracked)
        return Run(insert);
    if (!insert.bindable || !context_.db.Begin())
        return false;
    if (Run(insert) && progress_(id + 1) && context_.db.Commit())
        return true;
    context_.db.Rollback();
    return false;
}

void MinuteStore::Record_Untransacted(std::size_t id) {
    // Stored on the path that alters the table; the count follows on its own.
    if (progress_ && id != kUntracked)
        progress_(id + 1);
}

bool MinuteStore::Store_Block(const TI_Block& block, bool current, std::size_t id) {
    failure_lasts_ = false;
    context_.hooks.SetWriting(true);
    context_.hooks.ProcessEvents();
    if (!context_.db.IsOpen())
        return false;
    if (const std::optional<std::string>& refused = Shape_Of(block).refused) {
        Log_Refused_Name(context_.log, *refused);
        failure_lasts_ = true;
        return false;
    }
    if (!tables_.Exists(block.name))
        Create_Minute_Table(block);
    const Insert insert = Build_Insert(block);
    bool stored = Run_Tracked(insert, id);
    if (stored) {
        if (current)
            Update_Current_Values(context_, block);
        Reconnect_Count();
    } else {
        tables_.Forget();
        Prepare_Table(block);
        if (!context_.state.hold) {
            stored = Run(insert);
            if (stored) {
                Record_Untransacted(id);
                Reconnect_Count();
            } else {
                Log_Failure(block, insert.bindable);
                failure_lasts_ = !insert.bindable || (context_.db.IsOpen() && !context_.db.ConnectionLost());
            }
        }
    }
    context_.hooks.ProcessEvents();
    return stored;
}

void MinuteStore::Prepare(const TI_Block& block) {
    // The cache stays: the columns are read afresh, and what is created or added is noted in it.
    if (context_.db.IsOpen() && !Shape_Of(block).refused)
        Prepare_Table(block);
}

void MinuteStore::Log_Failure(const TI_Block& block, bool database_error) {
    const DbError& error = context_.db.LastError();
    // A row that could not be bound was not sent, so LastError does not belong to it.
    if (!database_error)
        context_.log.Log("Неизвестная Ошибка выполнения запроса 1мин " + block.name);
    else if (error.code == kE_FAIL)
        context_.log.Log("Нет соединения " + error.text);
    else {
        context_.log.Log("Ошибка выполнения запроса 1мин " + block.name);
        context_.log.LogDbError(error);
    }
}

void MinuteStore::Create_Minute_Table(const TI_Block& block) {
    if (block.entries.empty() || !context_.db.IsOpen())
        return;
    if (!context_.state.hold) {
        const SqlName names = context_.Names();
        std::string sql = "CREATE TABLE " + *names.Quote(block.name) + " (" + *names.Quote("DTa") + " " +
                          context_.CurrentDialect().DateTimeColumnType();
        for (const TI_Entry* entry : Column_Entries(block))
            sql += ", " + *names.Quote(entry->tag) + kDecimalColumn;
        sql += ")";
        if (context_.db.Exec(sql)) {
            tables_.Table_Created(block.name);
            context_.log.Log("Успешно создание таблицы Create_Table_TI=" + block.name + " " + sql);
        } else {
            const DbError& error = context_.db.LastError();
            context_.log.Log("Ошибка создании таблицы Create_Table_TI=" + block.name + " " + sql);
            context_.log.Log(". Kод: " + std::to_string(error.code) + ". " + error.text);
            context_.state.hold = true;
        }
    }
    // The rows of a new meter go in as one transaction: one commit instead of one per tag.
    const bool transaction = context_.db.Begin();
    try {
        const std::string ps_name = PS_Name(block.name);
        for (const TI_Entry& entry : block.entries)
            Ensure_TI_Row(context_, tables_, ps_name, entry.tag);
    } catch (...) {
        if (transaction)
            context_.db.Rollback();
        throw;
    }
    if (transaction && !context_.db.Commit())
        throw Database_Failure(context_.db);
}

void MinuteStore::Prepare_Table(const TI_Block& block) {
    if (!tables_.Exists(block.name))
        Create_Minute_Table(block);
    std::set<std::string> columns;
    for (const std::string& column : context_.db.Columns(block.name))
        columns.insert(Lower(column));
    const std::string ps_name = Prepare_PS_Name(block.name);
    for (const TI_Entry* entry : Column_Entries(block)) {
        if (columns.count(Lower(entry->tag)))
            continue;
        // The cache is told only of a column that was really added; the "TI" row is ensured either
        // way.
        if (Add_Column(context_, block.name, entry->tag))
            tables_.Column_Added(block.name, entry->tag);
        Ensure_TI_Row(context_, tables_, ps_name, entry->tag);
    }
}

void MinuteStore::Reconnect_Count() {
    // Counts 1 to 100 return here; the 101st sets the counter back to 0 and may reconnect.
    if (++context_.state.insert_count <= kInsertsBeforeReconnect)
        return;
    context_.state.insert_count = 0;
    if (!context_.CurrentDialect().ReconnectsAfterInserts())
        return;
    // The routine reconnection takes the session back while it is sound, as the connection pool
    // under the original provider did; a session that does not answer is replaced.
    if (context_.db.Reopen(Database::Session::Pooled))
        context_.log.Log("Cоединение прошло удачно ");
    else
        context_.log.Log("Ошибка попытки соединения ");
}

bool MinuteStore::Fits_Batch(const TI_Block& block, Shape& shape) {
    if (!context_.db.IsOpen() || shape.refused)
        return false;
    // A fit found in this cache generation still holds, so the column check is not repeated for
    // blocks of the same shape.
    if (shape.fits_generation == tables_.Generation())
        return true;
    if (!tables_.Exists(block.name))
        return false;
    const std::set<std::string>& columns = tables_.Columns(block.name);
    for (const std::size_t i : shape.entries)
        if (!columns.count(Lower(block.entries[i].tag)))
            return false;
    shape.fits_generation = tables_.Generation();
    return true;
}

bool MinuteStore::Append(const TI_Block& block, const std::vector<std::string>& notes, std::size_t id,
                         const Outcome& done) {
    Shape& shape = Shape_Of(block);
    row_.clear();
    if (!Fits_Batch(block, shape) || !Append_Values(block, shape, row_)) {
        Flush(done);
        return false;
    }
    if (pending_.empty()) {
        context_.hooks.SetWriting(true);
        if (!context_.db.Begin()) {
            // No transaction to be had: the block takes the full path on its own.
            tables_.Forget();
            return false;
        }
    }
    Table& table = *shape.table;
    if (table.runs.empty())
        batch_.push_back(&table);
    if (table.runs.empty() || table.runs.back().shape != &shape)
        table.runs.push_back({&shape, Spare_Values()});
    std::vector<SqlValue>& values = table.runs.back().values;
    values.insert(values.end(), std::make_move_iterator(row_.begin()), std::make_move_iterator(row_.end()));
    pending_.push_back({&block, &notes, id});
    // The rows go to the server when the batch is committed; the forced reconnections are counted
    // then too: a pooled reconnection keeps the session, so the transaction may run on past them.
    if (pending_.size() >= kLargestBatch)
        Flush(done);
    return true;
}

bool MinuteStore::Insert_Batch() {
    std::vector<TableRows> rows;
    for (const Table* table : batch_)
        for (const Rows& run : table->runs)
            rows.push_back(
                {&run.shape->into, &run.shape->columns, run.shape->entries.size() + 1, &run.values});
    return context_.db.InsertRows(rows);
}

void MinuteStore::Clear_Batch() {
    for (Table* table : batch_) {
        for (Rows& run : table->runs) {
            run.values.clear();
            spare_.push_back(std::move(run.values));
        }
        table->runs.clear();
    }
    batch_.clear();
}

std::vector<SqlValue> MinuteStore::Spare_Values() {
    if (spare_.empty())
        return {};
    std::vector<SqlValue> values = std::move(spare_.back());
    spare_.pop_back();
    return values;
}

void MinuteStore::Log_Notes(const Pending& pending) {
    for (const std::string& note : *pending.notes)
        context_.log.Log(note);
}

void MinuteStore::Abandon() {
    Clear_Batch();
    if (!pending_.empty())
        context_.db.Rollback();
    for (const Pending& p : pending_)
        Log_Notes(p);
    pending_.clear();
}

void MinuteStore::Flush(const Outcome& done) {
    if (pending_.empty())
        return;
    const bool inserted = Insert_Batch();
    Clear_Batch();
    if (!inserted || (progress_ && !progress_(pending_.back().id + 1)) || !context_.db.Commit()) {
        context_.db.Rollback();
        Replay(done);
        return;
    }
    std::vector<Pending> settled;
    settled.swap(pending_);
    for (const Pending& p : settled) {
        Log_Notes(p);
        done(p.id, true);
        Reconnect_Count();
    }
    context_.hooks.ProcessEvents();
}

// The transaction did not hold: its blocks are stored again one by one, each with the full
// handling (second attempt, logs) it would have had on its own.
void MinuteStore::Replay(const Outcome& done) {
    std::vector<Pending> replayed;
    replayed.swap(pending_);
    tables_.Forget();
    for (const Pending& p : replayed) {
        Log_Notes(p);
        done(p.id, Store_Block(*p.block, false, p.id));
    }
}

}  // namespace dbfeeder
