// DataManager: the game's data tables, loaded lazily a whole file at a time.
//
// Get<T>(id) loads the table (or, for a split table, the one file whose id
// range holds id, found through the split index IdArray.json) the first time
// a missing id is asked for, and registers the table so that Release can
// drop it; GetDict<T>() hands out a whole table's live dictionary. Release
// clears every registered table, so the next lookups read the files again
// (after a patch has replaced them).
//
// Records are shared_ptrs and outlive a Release. An undecryptable file or
// malformed JSON throws to the caller of Get/GetDict.
//
// Thread rule: main thread only (no lock).
#pragma once

#include <map>
#include <memory>

#include "framework/core/Singleton.h"
#include "framework/data/DataWrap.h"
#include "framework/data/FrameworkTables.h"
#include "framework/util/StringBuilderEx.h"

namespace Engine::Framework::Data {

class DataManager : public Singleton<DataManager> {
public:
    // The record with that id, or null (id below 1, no such record, or its
    // file is missing).
    template <typename T>
    std::shared_ptr<T> Get(int id) {
        if (id < 1) {
            return nullptr;
        }
        DataWrap<T>& wrap = DataWrap<T>::Instance();
        std::shared_ptr<T> record = wrap.GetData(id);
        if (!record) {
            LoadFor(wrap, id);
            record = wrap.GetData(id);
            if (!record) {
                return nullptr;
            }
        }
        _dataWraps.try_emplace(record->DataType(), &wrap);
        return record;
    }

    // A whole table's live dictionary, loaded first when empty; null with
    // the line "data is split not support GetDict" for a split table. The
    // table is not registered, so Release leaves it loaded.
    template <typename T>
    DataDict<T>* GetDict() {
        DataWrap<T>& wrap = DataWrap<T>::Instance();
        if (wrap.DataInstance().IsSplit()) {
            LogUtils::LogError("data is split not support GetDict");
            return nullptr;
        }
        if (wrap.DictData().empty()) {
            wrap.Load(WholeFileName(wrap.DataInstance()));
        }
        return &wrap.DictData();
    }

    // Clears the records of every registered table, then forgets them.
    void Release();

protected:
    // Loads the split index.
    void OnInit() override;

private:
    template <typename T>
    void LoadFor(DataWrap<T>& wrap, int id) {
        const T& prototype = wrap.DataInstance();
        if (!prototype.IsSplit()) {
            // Every miss reads the whole file again; ids already present keep their records.
            wrap.Load(WholeFileName(prototype));
            return;
        }
        wrap.Load(SplitFileName(prototype, id));
    }

    static std::string WholeFileName(const DataBase& prototype);
    // The file of the first split-index record (in index order) of the
    // table's type whose range holds id; empty when none does.
    static std::string SplitFileName(const DataBase& prototype, int id);

    // Tables reached through Get, by type code. The wraps are process-wide
    // and never destroyed, so the pointers stay valid.
    std::map<int, IDataWrap*> _dataWraps;
};

}  // namespace Engine::Framework::Data
