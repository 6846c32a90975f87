#pragma once
// detallista_intf: typed binding of the retail complement detallista. Many of its types carry
// values as child elements with text content; their accessors read and write that text, creating
// the child when absent. Node classes follow the complement's published schema; accessors are
// declared as in cfdi/xml_node.h, and every setter writes the value as given.

#include <string_view>

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::detallista {

// The namespace of the complement's schema.
inline constexpr std::string_view kNamespace = "http://www.sat.gob.mx/detallista";

class TXMLrequestForPaymentIdentification : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(entityType)
};

class TXMLspecialInstruction : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(code)
  ZORBEL_XML_TEXT(text)
};

class TXMLreferenceIdentification : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(type)
};

using TXMLreferenceIdentificationList = TXMLNodeList<TXMLreferenceIdentification>;
class TXMLorderIdentification : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_LIST(TXMLreferenceIdentificationList, referenceIdentification)
  ZORBEL_XML_TEXT(ReferenceDate)
};

class TXMLAdditionalInformation : public TXMLNodeCollection<TXMLreferenceIdentification> {
 public:
  ZORBEL_XML_ITEMS(TXMLAdditionalInformation, "referenceIdentification")
};

class TXMLDeliveryNote : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(referenceIdentification)
  ZORBEL_XML_TEXT(ReferenceDate)
};

class TXMLpersonOrDepartmentName : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(text)
};

class TXMLcontactInformation : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_CHILD(TXMLpersonOrDepartmentName, personOrDepartmentName)
};

class TXMLbuyer : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(gln)
  ZORBEL_XML_CHILD(TXMLcontactInformation, contactInformation)
};

class TXMLalternatePartyIdentification : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(type)
};

class TXMLseller : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(gln)
  ZORBEL_XML_CHILD(TXMLalternatePartyIdentification, alternatePartyIdentification)
};

class TXMLnameAndAddress : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(name)
  ZORBEL_XML_TEXT(streetAddressOne)
  ZORBEL_XML_TEXT(city)
  ZORBEL_XML_TEXT(postalCode)
};

class TXMLshipTo : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(gln)
  ZORBEL_XML_CHILD(TXMLnameAndAddress, nameAndAddress)
};

class TXMLnameAndAddress2 : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(name)
  ZORBEL_XML_TEXT(streetAddressOne)
  ZORBEL_XML_TEXT(city)
  ZORBEL_XML_TEXT(postalCode)
};

class TXMLInvoiceCreator : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(gln)
  ZORBEL_XML_CHILD(TXMLalternatePartyIdentification, alternatePartyIdentification)
  ZORBEL_XML_CHILD(TXMLnameAndAddress2, nameAndAddress)
};

class TXMLCustoms : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(gln)
};

class TXMLcurrency : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(currencyISOCode)
  ZORBEL_XML_TEXT(currencyFunction)
  ZORBEL_XML_TEXT(rateOfChange)
};

class TXMLtimePeriodDue : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(timePeriod)
  ZORBEL_XML_TEXT(value)
};

class TXMLpaymentTimePeriod : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_CHILD(TXMLtimePeriodDue, timePeriodDue)
};

class TXMLnetPayment : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(netPaymentTermsType)
  ZORBEL_XML_CHILD(TXMLpaymentTimePeriod, paymentTimePeriod)
};

class TXMLdiscountPayment : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(discountType)
  ZORBEL_XML_TEXT(percentage)
};

class TXMLpaymentTerms : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(paymentTermsEvent)
  ZORBEL_XML_ATTR_W(PaymentTermsRelationTime)
  ZORBEL_XML_CHILD(TXMLnetPayment, netPayment)
  ZORBEL_XML_CHILD(TXMLdiscountPayment, discountPayment)
};

class TXMLshipmentDetail : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
};

class TXMLrate : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(base)
  ZORBEL_XML_TEXT(percentage)
};

class TXMLmonetaryAmountOrPercentage : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_CHILD(TXMLrate, rate)
};

class TXMLallowanceCharge : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(allowanceChargeType)
  ZORBEL_XML_ATTR_W(settlementType)
  ZORBEL_XML_ATTR_W(sequenceNumber)
  ZORBEL_XML_TEXT(specialServicesType)
  ZORBEL_XML_CHILD(TXMLmonetaryAmountOrPercentage, monetaryAmountOrPercentage)
};

class TXMLtradeItemIdentification : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(gtin)
};

class TXMLalternateTradeItemIdentification : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(type)
};

class TXMLtradeItemDescriptionInformation : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(language)
  ZORBEL_XML_TEXT(longText)
};

class TXMLinvoicedQuantity : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(unitOfMeasure)
};

class TXMLaditionalQuantity : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(QuantityType)
};

class TXMLgrossPrice : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(Amount)
};

class TXMLnetPrice : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(Amount)
};

class TXMLAdditionalInformation2 : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_CHILD(TXMLreferenceIdentification, referenceIdentification)
};

class TXMLnameAndAddress3 : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(name)
};

class TXMLCustoms2 : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(gln)
  ZORBEL_XML_CHILD(TXMLalternatePartyIdentification, alternatePartyIdentification)
  ZORBEL_XML_TEXT(ReferenceDate)
  ZORBEL_XML_CHILD(TXMLnameAndAddress3, nameAndAddress)
};

class TXMLserialShippingContainerCode : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(type)
};

class TXMLLogisticUnits : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_CHILD(TXMLserialShippingContainerCode, serialShippingContainerCode)
};

class TXMLdescription : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(type)
};

class TXMLtransport : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(methodOfPayment)
};

class TXMLpalletInformation : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(palletQuantity)
  ZORBEL_XML_CHILD(TXMLdescription, description)
  ZORBEL_XML_CHILD(TXMLtransport, transport)
};

class TXMLlotNumber : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(productionDate)
};

class TXMLextendedAttributes : public TXMLNodeCollection<TXMLlotNumber> {
 public:
  ZORBEL_XML_ITEMS(TXMLextendedAttributes, "lotNumber")
};

class TXMLratePerUnit : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(amountPerUnit)
};

class TXMLmonetaryAmountOrPercentage2 : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(percentagePerUnit)
  ZORBEL_XML_CHILD(TXMLratePerUnit, ratePerUnit)
};

class TXMLallowanceCharge2 : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(allowanceChargeType)
  ZORBEL_XML_ATTR_W(settlementType)
  ZORBEL_XML_ATTR_W(sequenceNumber)
  ZORBEL_XML_TEXT(specialServicesType)
  ZORBEL_XML_CHILD(TXMLmonetaryAmountOrPercentage2, monetaryAmountOrPercentage)
};

class TXMLtradeItemTaxAmount : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(taxPercentage)
  ZORBEL_XML_TEXT(taxAmount)
};

class TXMLtradeItemTaxInformation : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(taxTypeDescription)
  ZORBEL_XML_TEXT(referenceNumber)
  ZORBEL_XML_CHILD(TXMLtradeItemTaxAmount, tradeItemTaxAmount)
  ZORBEL_XML_TEXT(taxCategory)
};

class TXMLgrossAmount : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(Amount)
};

class TXMLnetAmount : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(Amount)
};

class TXMLtotalLineAmount : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_CHILD(TXMLgrossAmount, grossAmount)
  ZORBEL_XML_CHILD(TXMLnetAmount, netAmount)
};

using TXMLCustoms2List = TXMLNodeList<TXMLCustoms2>;
using TXMLaditionalQuantityList = TXMLNodeList<TXMLaditionalQuantity>;
using TXMLallowanceCharge2List = TXMLNodeList<TXMLallowanceCharge2>;
using TXMLalternateTradeItemIdentificationList = TXMLNodeList<TXMLalternateTradeItemIdentification>;
using TXMLtradeItemTaxInformationList = TXMLNodeList<TXMLtradeItemTaxInformation>;
class TXMLlineItem : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(type)
  ZORBEL_XML_ATTR_W(number)
  ZORBEL_XML_CHILD(TXMLtradeItemIdentification, tradeItemIdentification)
  ZORBEL_XML_LIST(TXMLalternateTradeItemIdentificationList, alternateTradeItemIdentification)
  ZORBEL_XML_CHILD(TXMLtradeItemDescriptionInformation, tradeItemDescriptionInformation)
  ZORBEL_XML_CHILD(TXMLinvoicedQuantity, invoicedQuantity)
  ZORBEL_XML_LIST(TXMLaditionalQuantityList, aditionalQuantity)
  ZORBEL_XML_CHILD(TXMLgrossPrice, grossPrice)
  ZORBEL_XML_CHILD(TXMLnetPrice, netPrice)
  ZORBEL_XML_CHILD(TXMLAdditionalInformation2, AdditionalInformation)
  ZORBEL_XML_LIST(TXMLCustoms2List, Customs)
  ZORBEL_XML_CHILD(TXMLLogisticUnits, LogisticUnits)
  ZORBEL_XML_CHILD(TXMLpalletInformation, palletInformation)
  ZORBEL_XML_CHILD(TXMLextendedAttributes, extendedAttributes)
  ZORBEL_XML_LIST(TXMLallowanceCharge2List, allowanceCharge)
  ZORBEL_XML_LIST(TXMLtradeItemTaxInformationList, tradeItemTaxInformation)
  ZORBEL_XML_CHILD(TXMLtotalLineAmount, totalLineAmount)
};

class TXMLtotalAmount : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_TEXT(Amount)
};

class TXMLTotalAllowanceCharge : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(allowanceOrChargeType)
  ZORBEL_XML_TEXT(specialServicesType)
  ZORBEL_XML_TEXT(Amount)
};

using TXMLCustomsList = TXMLNodeList<TXMLCustoms>;
using TXMLTotalAllowanceChargeList = TXMLNodeList<TXMLTotalAllowanceCharge>;
using TXMLallowanceChargeList = TXMLNodeList<TXMLallowanceCharge>;
using TXMLcurrencyList = TXMLNodeList<TXMLcurrency>;
using TXMLlineItemList = TXMLNodeList<TXMLlineItem>;
using TXMLspecialInstructionList = TXMLNodeList<TXMLspecialInstruction>;
class TXMLdetallista : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(type)
  ZORBEL_XML_ATTR_W(contentVersion)
  ZORBEL_XML_ATTR_W(documentStructureVersion)
  ZORBEL_XML_ATTR_W(documentStatus)
  ZORBEL_XML_CHILD(TXMLrequestForPaymentIdentification, requestForPaymentIdentification)
  ZORBEL_XML_LIST(TXMLspecialInstructionList, specialInstruction)
  ZORBEL_XML_CHILD(TXMLorderIdentification, orderIdentification)
  ZORBEL_XML_CHILD(TXMLAdditionalInformation, AdditionalInformation)
  ZORBEL_XML_CHILD(TXMLDeliveryNote, DeliveryNote)
  ZORBEL_XML_CHILD(TXMLbuyer, buyer)
  ZORBEL_XML_CHILD(TXMLseller, seller)
  ZORBEL_XML_CHILD(TXMLshipTo, shipTo)
  ZORBEL_XML_CHILD(TXMLInvoiceCreator, InvoiceCreator)
  ZORBEL_XML_LIST(TXMLCustomsList, Customs)
  ZORBEL_XML_LIST(TXMLcurrencyList, currency)
  ZORBEL_XML_CHILD(TXMLpaymentTerms, paymentTerms)
  ZORBEL_XML_CHILD(TXMLshipmentDetail, shipmentDetail)
  ZORBEL_XML_LIST(TXMLallowanceChargeList, allowanceCharge)
  ZORBEL_XML_LIST(TXMLlineItemList, lineItem)
  ZORBEL_XML_CHILD(TXMLtotalAmount, totalAmount)
  ZORBEL_XML_LIST(TXMLTotalAllowanceChargeList, TotalAllowanceCharge)
};

using IXMLrequestForPaymentIdentification = TXMLrequestForPaymentIdentification;
using IXMLspecialInstruction = TXMLspecialInstruction;
using IXMLreferenceIdentification = TXMLreferenceIdentification;
using IXMLorderIdentification = TXMLorderIdentification;
using IXMLAdditionalInformation = TXMLAdditionalInformation;
using IXMLDeliveryNote = TXMLDeliveryNote;
using IXMLpersonOrDepartmentName = TXMLpersonOrDepartmentName;
using IXMLcontactInformation = TXMLcontactInformation;
using IXMLbuyer = TXMLbuyer;
using IXMLalternatePartyIdentification = TXMLalternatePartyIdentification;
using IXMLseller = TXMLseller;
using IXMLnameAndAddress = TXMLnameAndAddress;
using IXMLshipTo = TXMLshipTo;
using IXMLnameAndAddress2 = TXMLnameAndAddress2;
using IXMLInvoiceCreator = TXMLInvoiceCreator;
using IXMLCustoms = TXMLCustoms;
using IXMLcurrency = TXMLcurrency;
using IXMLtimePeriodDue = TXMLtimePeriodDue;
using IXMLpaymentTimePeriod = TXMLpaymentTimePeriod;
using IXMLnetPayment = TXMLnetPayment;
using IXMLdiscountPayment = TXMLdiscountPayment;
using IXMLpaymentTerms = TXMLpaymentTerms;
using IXMLshipmentDetail = TXMLshipmentDetail;
using IXMLrate = TXMLrate;
using IXMLmonetaryAmountOrPercentage = TXMLmonetaryAmountOrPercentage;
using IXMLallowanceCharge = TXMLallowanceCharge;
using IXMLtradeItemIdentification = TXMLtradeItemIdentification;
using IXMLalternateTradeItemIdentification = TXMLalternateTradeItemIdentification;
using IXMLtradeItemDescriptionInformation = TXMLtradeItemDescriptionInformation;
using IXMLinvoicedQuantity = TXMLinvoicedQuantity;
using IXMLaditionalQuantity = TXMLaditionalQuantity;
using IXMLgrossPrice = TXMLgrossPrice;
using IXMLnetPrice = TXMLnetPrice;
using IXMLAdditionalInformation2 = TXMLAdditionalInformation2;
using IXMLnameAndAddress3 = TXMLnameAndAddress3;
using IXMLCustoms2 = TXMLCustoms2;
using IXMLserialShippingContainerCode = TXMLserialShippingContainerCode;
using IXMLLogisticUnits = TXMLLogisticUnits;
using IXMLdescription = TXMLdescription;
using IXMLtransport = TXMLtransport;
using IXMLpalletInformation = TXMLpalletInformation;
using IXMLlotNumber = TXMLlotNumber;
using IXMLextendedAttributes = TXMLextendedAttributes;
using IXMLratePerUnit = TXMLratePerUnit;
using IXMLmonetaryAmountOrPercentage2 = TXMLmonetaryAmountOrPercentage2;
using IXMLallowanceCharge2 = TXMLallowanceCharge2;
using IXMLtradeItemTaxAmount = TXMLtradeItemTaxAmount;
using IXMLtradeItemTaxInformation = TXMLtradeItemTaxInformation;
using IXMLgrossAmount = TXMLgrossAmount;
using IXMLnetAmount = TXMLnetAmount;
using IXMLtotalLineAmount = TXMLtotalLineAmount;
using IXMLlineItem = TXMLlineItem;
using IXMLtotalAmount = TXMLtotalAmount;
using IXMLTotalAllowanceCharge = TXMLTotalAllowanceCharge;
using IXMLdetallista = TXMLdetallista;
using IXMLCustoms2List = TXMLCustoms2List;
using IXMLCustomsList = TXMLCustomsList;
using IXMLTotalAllowanceChargeList = TXMLTotalAllowanceChargeList;
using IXMLaditionalQuantityList = TXMLaditionalQuantityList;
using IXMLallowanceCharge2List = TXMLallowanceCharge2List;
using IXMLallowanceChargeList = TXMLallowanceChargeList;
using IXMLalternateTradeItemIdentificationList = TXMLalternateTradeItemIdentificationList;
using IXMLcurrencyList = TXMLcurrencyList;
using IXMLlineItemList = TXMLlineItemList;
using IXMLreferenceIdentificationList = TXMLreferenceIdentificationList;
using IXMLspecialInstructionList = TXMLspecialInstructionList;
using IXMLtradeItemTaxInformationList = TXMLtradeItemTaxInformationList;

// Binds the root `detallista` of `doc` in its namespace and returns it; an empty
// document gets a new `detallista:detallista` root. Throws EXMLBindingError for
// another root.
IXMLdetallista Getdetallista(xml::Document& doc);

}  // namespace zorbel::cfdi::detallista
