// DataWrap<T>: one data table's loaded records, keyed by id, in the order
// they were first loaded.
//
// Table files live in the "data/" folder (writable copy first). Their
// content is the AESHelper form (Base64 of AES ciphertext; plain text when
// no passphrase is set) of UTF-8 JSON: one array of record objects. A record
// whose id repeats one already loaded is ignored (the first one wins).
//
// Records are shared: a lookup hands out a shared_ptr, which stays valid
// after the table is released.
//
// Thread rule: main thread only (no lock).
// REQUIRES: T derives from DataBase, is default-constructible and has
// from_json (nlohmann) with its exact member names.
#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "framework/data/AESHelper.h"
#include "framework/data/DataBase.h"
#include "framework/data/FileUtils.h"
#include "framework/data/PathTools.h"
#include "framework/util/LogUtils.h"
#include "base/JsonParse.h"
#include "base/NoDestructor.h"

namespace Engine::Framework::Data {

// Records by id, iterated in insertion order.
template <typename T>
class DataDict {
public:
    using Record = std::shared_ptr<T>;

    Record Find(int id) const {
        const auto it = m_byId.find(id);
        return it == m_byId.end() ? nullptr : it->second;
    }
    bool Contains(int id) const { return m_byId.count(id) != 0; }
    // False (and nothing added) when the id is already present.
    bool TryAdd(Record record) {
        if (!record || !m_byId.emplace(record->Id, record).second) {
            return false;
        }
        m_order.push_back(std::move(record));
        return true;
    }
    void Clear() {
        m_byId.clear();
        m_order.clear();
    }
    std::size_t size() const { return m_order.size(); }
    bool empty() const { return m_order.empty(); }
    auto begin() const { return m_order.begin(); }
    auto end() const { return m_order.end(); }

private:
    std::unordered_map<int, Record> m_byId;
    std::vector<Record> m_order;
};

template <typename T>
class DataWrap final : public IDataWrap {
    static_assert(std::is_base_of_v<DataBase, T>, "DataWrap<T> needs a DataBase record type");

public:
    static DataWrap& Instance() {
        static rt::NoDestructor<DataWrap> instance;
        return *instance;
    }

    // A record used only to ask the table's IsSplit, DataType and GetResPath.
    const T& DataInstance() const { return m_dataInstance; }
    DataDict<T>& DictData() { return dictData; }

    // Reads one table file into the dictionary. An empty name stands for
    // GetResPath() (no extension added). A missing file logs "file path not
    // exist:" + path; an undecryptable file or malformed JSON throws to the
    // caller (AESHelper::Error, nlohmann::json::exception).
    void Load(std::string fileName) {
        if (fileName.empty()) {
            fileName = m_dataInstance.GetResPath();
        }
        const std::string path = PathTools::GetRunTimeDataPackPath(fileName);
        std::unique_ptr<std::istream> in = FileUtils::SafeOpenRead(path);
        if (!in) {
            LogUtils::LogError("file path not exist:" + path);
            return;
        }
        const std::vector<std::uint8_t> encrypted((std::istreambuf_iterator<char>(*in)),
                                                  std::istreambuf_iterator<char>());
        FileUtils::SafeClose(in);
        const std::vector<std::uint8_t> plain = AESHelper::Instance().DecryptBytes(encrypted);
        std::string error;
        const std::optional<nlohmann::json> parsed = rt::ParseJson(
            std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()), error);
        if (!parsed) {
            throw nlohmann::json::parse_error::create(101, 0, path + ": " + error, nullptr);
        }
        const nlohmann::json& list = *parsed;
        if (!list.is_array()) {
            throw nlohmann::json::type_error::create(302, "a data table must be a JSON array",
                                                     &list);
        }
        for (const nlohmann::json& item : list) {
            auto record = std::make_shared<T>(item.get<T>());
            dictData.TryAdd(std::move(record));
        }
    }

    // The loaded record, or null; never loads.
    std::shared_ptr<T> GetData(int id) const { return dictData.Find(id); }
    void Release() override { dictData.Clear(); }

private:
    friend class rt::NoDestructor<DataWrap>;
    DataWrap() = default;

    const T m_dataInstance{};
    DataDict<T> dictData;
};

}  // namespace Engine::Framework::Data
