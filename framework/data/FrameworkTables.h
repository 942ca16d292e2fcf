// The framework's own data tables: the split index (IdArrayData), the
// analytics settings (EventReportData), localised texts (LanguageData) and
// resource paths (ResourceData). JSON members carry the field names.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "framework/data/DataBase.h"

namespace Engine::Framework::Data {

// One file of a split table: the table's type code and the inclusive id range the file holds.
class IdArrayData : public DataBase {
public:
    int DataType() const override { return static_cast<int>(EBaseDataType::IdArrayData); }
    std::string GetResPath() const override { return "IdArray"; }

    int TableType = 0;
    int StartId = 0;
    int EndId = 0;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(IdArrayData, Id, TableType, StartId, EndId)
};

class LanguageData : public DataBase {
public:
    bool IsSplit() const override { return true; }
    int DataType() const override { return static_cast<int>(EBaseDataType::LanguageData); }
    std::string GetResPath() const override { return "Language"; }

    std::string En;  // the text
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(LanguageData, Id, En)
};

class ResourceData : public DataBase {
public:
    bool IsSplit() const override { return true; }
    int DataType() const override { return static_cast<int>(EBaseDataType::ResourceData); }
    std::string GetResPath() const override { return "ResourceData"; }

    std::string ResPath;
    std::string ResName;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(ResourceData, Id, ResPath, ResName)
};

}  // namespace Engine::Framework::Data

namespace TesselGame::Data {

class EventReportData : public Engine::Framework::Data::DataBase {
public:
    int DataType() const override {
        return static_cast<int>(Engine::Framework::Data::EBaseDataType::EventReportData);
    }
    std::string GetResPath() const override { return "EventReport"; }

    int CacheTime = 0;
    int IsRetry = 0;
    int IsReportCommonEvent = 0;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(EventReportData, Id, CacheTime, IsRetry, IsReportCommonEvent)
};

}  // namespace TesselGame::Data
