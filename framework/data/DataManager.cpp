/*
 * Loads the split index at start-up, builds table file names and drops loaded tables. The index
 * must be loaded before SplitFileName runs, as it searches those records.
 */
#include "framework/data/DataManager.h"

namespace Engine::Framework::Data {

void DataManager::OnInit() {
    DataWrap<IdArrayData>& index = DataWrap<IdArrayData>::Instance();
    index.Load(WholeFileName(index.DataInstance()));
}

void DataManager::Release() {
    for (auto& [type, wrap] : _dataWraps) {
        // Records are released before the map is cleared, since the map holds the pointers to the
        // tables.
        wrap->Release();
    }
    _dataWraps.clear();
}

std::string DataManager::WholeFileName(const DataBase& prototype) {
    return StringBuilderEx::Instance().Clean().Append(prototype.GetResPath()).Append(".json").Get();
}

std::string DataManager::SplitFileName(const DataBase& prototype, int id) {
    const int type = prototype.DataType();
    for (const auto& range : DataWrap<IdArrayData>::Instance().DictData()) {
        // Both ends are inclusive: a range of 1 to 500 holds id 500 and gives "<base>_1_500.json".
        if (range->TableType == type && range->StartId <= id && id <= range->EndId) {
            return StringBuilderEx::Instance()
                .Clean()
                .Append(prototype.GetResPath())
                .Append('_')
                .Append(range->StartId)
                .Append('_')
                .Append(range->EndId)
                .Append(".json")
                .Get();
        }
    }
    return {};
}

}  // namespace Engine::Framework::Data
