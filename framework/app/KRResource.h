#pragma once

#include "framework/core/KRCounted.h"
#include "framework/core/KRStringC.h"

// Base of the resources found by id in KRResourceServer: a counted object
// with an 8-bit id. Resources are shared through KRCountedPtr and deleted when
// the last reference goes. Ids are compared by length and bytes.
class KRResource : public virtual KRCounted {
public:
    KRResource() = default;
    explicit KRResource(const KRStringC& id) : m_id(id) {}
    KRResource(const KRResource& other) = default;
    KRResource& operator=(const KRResource& other) = default;
    ~KRResource() override;

    const KRStringC& getId() const { return m_id; }
    void setId(const KRStringC& id) { m_id = id; }

private:
    KRStringC m_id;
};
