// The module's analysis document opened through its document class on a stand-in data
// document, as the host opens it, and closed again when the test is done with it. A fixture
// asserts IsOpen() in its SetUp before it touches the document: a document that did not open
// fails that test alone, and the rest of the program runs on.
#pragma once

#include "document/NXDoc.h"
#include "document/tests/DocumentTestHost.h"
#include "host/tests/DocViewServicesForTests.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

namespace DocumentTests {

class OpenedDocument
{
public:
    // With or without the sibling extension's detection service on the data document.
    explicit OpenedDocument(bool withExtension)
    {
        HostTests::DocViewServices();
        host = MakeHostDocument(withExtension);
        documentClass = ComRef<ICustomDocClass>::Adopt(NX::Doc::CreateNXDocClass());
        document = host->OpenModuleDocument(documentClass.Get());
    }
    ~OpenedDocument()
    {
        if (document)
            host->CloseModuleDocument(document.Get());
    }
    OpenedDocument(const OpenedDocument&) = delete;
    OpenedDocument& operator=(const OpenedDocument&) = delete;

    testing::AssertionResult IsOpen() const
    {
        if (document)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the analysis document did not open on the data document";
    }

    // Only once IsOpen() holds.
    NX::Doc::NXDoc& Doc()
    {
        ComRef<NX::Doc::INXDocInterface> face;
        EXPECT_EQ(S_OK, document->QueryInterface(NX::Doc::IID_INXDocInterface, face.OutVoid()));
        return *static_cast<NX::Doc::NXDoc*>(face.Get());
    }

    ComRef<Host::DataDocument> host;
    ComRef<ICustomDocClass> documentClass;
    ComRef<ICustomDocument> document;
};

} // namespace DocumentTests
