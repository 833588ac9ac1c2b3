#pragma once
// A test with fresh stores installed: an in-memory preference store and a secure store over an
// in-memory keyring entry, both emptied before and after the test.

#include "base/preferences.h"
#include "base/secure_store.h"
#include "support/async.h"
#include "support/temp_dir.h"

#include <memory>

namespace telvora::test {

class StoresTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        installPreferences(&prefs);
        closeSecureStoreForTests();
        keyring = std::make_shared<MemorySecureBackend>();
        ASSERT_EQ(runTask(loadSecureStore(keyring)), SecureStoreLoad::loaded);
    }
    void TearDown() override
    {
        installPreferences(nullptr);
        closeSecureStoreForTests();
        TempDirTest::TearDown();
    }

    MemoryPreferenceStore prefs;
    std::shared_ptr<MemorySecureBackend> keyring;
};

} // namespace telvora::test
