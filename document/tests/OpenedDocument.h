// The module's analysis document opened through its document class on a stand-in data
// document, as the host opens it, and closed again when the test is done with it. A fixture
// asserts IsOpen() in its SetUp before it touches the document; a test that reaches Doc() all the
// same gets an exception, which fails that test alone: the rest of the program runs on.
#pragma once

#include "document/NXDoc.h"
#include "document/tests/DocumentTestHost.h"
#include "host/tests/DocViewServicesForTests.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace DocumentTests {

class OpenedDocument
{
public:
    // With or without the sibling extension's detection service on the data document.
    explicit OpenedDocument(bool withExtension)
        : OpenedDocument(withExtension, ComRef<ICustomDocClass>::Adopt(NX::Doc::CreateNXDocClass()))
    {
    }
    // Through the document class given (null: none that makes a document).
    OpenedDocument(bool withExtension, ComRef<ICustomDocClass> madeBy) : documentClass(std::move(madeBy))
    {
        HostTests::DocViewServices();
        host = MakeHostDocument(withExtension);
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

    // The document; one that did not open throws, failing the test that asked for it.
    NX::Doc::NXDoc& Doc()
    {
        ComRef<NX::Doc::INXDocInterface> face;
        if (!document || FAILED(document->QueryInterface(NX::Doc::IID_INXDocInterface, face.OutVoid())) ||
            !face)
            throw std::runtime_error(document ? "the analysis document has no document interface"
                                              : "the analysis document did not open on the data document");
        return *static_cast<NX::Doc::NXDoc*>(face.Get());
    }

    ComRef<Host::DataDocument> host;
    ComRef<ICustomDocClass> documentClass;
    ComRef<ICustomDocument> document;
};

} // namespace DocumentTests
