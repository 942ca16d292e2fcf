// DataBase: the base of every data-table record, and IDataWrap, the
// type-erased handle DataManager keeps for each loaded table.
//
// A record type tells its table's storage through three overridable
// queries, asked of a prototype record: IsSplit (several files, one per id
// range), DataType (the table's type code) and GetResPath (the file base
// name). Records are read from JSON objects whose members are named exactly
// as the fields ("Id", ...).
#pragma once

#include <string>

namespace Engine::Framework::Data {

// Type codes of the framework's own tables; the game's tables use codes of their own.
enum class EBaseDataType : int {
    None = 0,
    IdArrayData = 100,
    EventReportData = 112,
    LanguageData = 113,
    ResourceData = 117,
};

class DataBase {
public:
    virtual ~DataBase() = default;

    virtual bool IsSplit() const { return false; }
    virtual int DataType() const { return static_cast<int>(EBaseDataType::None); }
    virtual std::string GetResPath() const { return {}; }

    int Id = 0;  // the record's key; ids start at 1
};

class IDataWrap {
public:
    virtual ~IDataWrap() = default;
    // Forgets the loaded records; the table reloads on the next lookup.
    virtual void Release() = 0;
};

}  // namespace Engine::Framework::Data
