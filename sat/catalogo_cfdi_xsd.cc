// Written by sat/esquema_sat_test.cc from the SAT's catalogues (data/sat/catalogos):
// the catCFDI schema of each set of complements. Do not edit; when the catalogues
// change, run the test with ZORBEL_ESCRIBIR_CATALOGO=1 to write it again.
#include "sat/esquema_sat.h"

namespace zorbel::sat {

extern const std::string_view kCatalogoCfdiComunes;
const std::string_view kCatalogoCfdiComunes = R"zorbelcat(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:catCFDI="http://www.sat.gob.mx/sitio_internet/cfd/catalogos" xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="http://www.sat.gob.mx/sitio_internet/cfd/catalogos" elementFormDefault="unqualified" attributeFormDefault="unqualified">
  <xs:simpleType name="c_FormaPago">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
      <xs:enumeration value="05"/>
      <xs:enumeration value="06"/>
      <xs:enumeration value="08"/>
      <xs:enumeration value="12"/>
      <xs:enumeration value="13"/>
      <xs:enumeration value="14"/>
      <xs:enumeration value="15"/>
      <xs:enumeration value="17"/>
      <xs:enumeration value="23"/>
      <xs:enumeration value="24"/>
      <xs:enumeration value="25"/>
      <xs:enumeration value="26"/>
      <xs:enumeration value="27"/>
      <xs:enumeration value="28"/>
      <xs:enumeration value="29"/>
      <xs:enumeration value="30"/>
      <xs:enumeration value="31"/>
      <xs:enumeration value="99"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Moneda">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="A(E(D)|F(N)|L(L)|M(D)|N(G)|O(A)|R(S)|U(D)|W(G)|Z(N))|B(A(M)|B(D)|D(T)|G(N)|H(D)|I(F)|M(D)|N(D)|O(B|V)|R(L)|S(D)|T(N)|W(P)|Y(R)|Z(D))|C(A(D)|D(F)|H(E|F|W)|L(F|P)|N(H|Y)|O(P|U)|R(C)|U(C|P)|V(E)|Z(K))|D(J(F)|K(K)|O(P)|Z(D))|E(G(P)|R(N)|S(D)|T(B)|U(R))|F(J(D)|K(P))|G(B(P)|E(L)|H(S)|I(P)|M(D)|N(F)|T(Q)|Y(D))|H(K(D)|N(L)|R(K)|T(G)|U(F))|I(D(R)|L(S)|N(R)|Q(D)|R(R)|S(K))|J(M(D)|O(D)|P(Y))|K(E(S)|G(S)|H(R)|M(F)|P(W)|R(W)|W(D)|Y(D)|Z(T))|L(A(K)|B(P)|K(R)|R(D)|S(L)|Y(D))|M(A(D)|D(L)|G(A)|K(D)|M(K)|N(T)|O(P)|R(O)|U(R)|V(R)|W(K)|X(N|V)|Y(R)|Z(N))|N(A(D)|G(N)|I(C|O)|O(K)|P(R)|Z(D))|O(M(R))|P(A(B)|E(N)|G(K)|H(P)|K(R)|L(N)|Y(G))|Q(A(R))|R(O(N)|S(D)|U(B)|W(F))|S(A(R)|B(D)|C(R)|D(G)|E(K)|G(D)|H(P)|L(L)|O(S)|R(D)|S(P)|T(D)|V(C)|Y(P)|Z(L))|T(H(B)|J(S)|M(T)|N(D)|O(P)|R(Y)|T(D)|W(D)|Z(S))|U(A(H)|G(X)|S(D|N)|Y(I|P|U)|Z(S))|V(E(F|S)|N(D)|U(V))|W(S(T))|X(A(F|G|U)|B(A|B|C|D)|C(D)|D(R)|O(F)|P(D|F|T)|S(U)|T(S)|U(A)|X(X))|Y(E(R))|Z(A(R)|M(W)|W(L))"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_TipoDeComprobante">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="E"/>
      <xs:enumeration value="I"/>
      <xs:enumeration value="N"/>
      <xs:enumeration value="P"/>
      <xs:enumeration value="T"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Exportacion">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_MetodoPago">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="PPD"/>
      <xs:enumeration value="PUE"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Periodicidad">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
      <xs:enumeration value="05"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Meses">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
      <xs:enumeration value="05"/>
      <xs:enumeration value="06"/>
      <xs:enumeration value="07"/>
      <xs:enumeration value="08"/>
      <xs:enumeration value="09"/>
      <xs:enumeration value="10"/>
      <xs:enumeration value="11"/>
      <xs:enumeration value="12"/>
      <xs:enumeration value="13"/>
      <xs:enumeration value="14"/>
      <xs:enumeration value="15"/>
      <xs:enumeration value="16"/>
      <xs:enumeration value="17"/>
      <xs:enumeration value="18"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_TipoRelacion">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
      <xs:enumeration value="05"/>
      <xs:enumeration value="06"/>
      <xs:enumeration value="07"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_RegimenFiscal">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="601"/>
      <xs:enumeration value="603"/>
      <xs:enumeration value="605"/>
      <xs:enumeration value="606"/>
      <xs:enumeration value="607"/>
      <xs:enumeration value="608"/>
      <xs:enumeration value="610"/>
      <xs:enumeration value="611"/>
      <xs:enumeration value="612"/>
      <xs:enumeration value="614"/>
      <xs:enumeration value="615"/>
      <xs:enumeration value="616"/>
      <xs:enumeration value="620"/>
      <xs:enumeration value="621"/>
      <xs:enumeration value="622"/>
      <xs:enumeration value="623"/>
      <xs:enumeration value="624"/>
      <xs:enumeration value="625"/>
      <xs:enumeration value="626"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Pais">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="A(B(W)|F(G)|G(O)|I(A)|L(A|B)|N(D)|R(E|G|M)|S(M)|T(A|F|G)|U(S|T)|Z(E))|B(D(I)|E(L|N|S)|F(A)|G(D|R)|H(R|S)|I(H)|L(M|R|Z)|M(U)|O(L)|R(A|B|N)|T(N)|V(T)|W(A))|C(A(F|N)|C(K)|H(E|L|N)|I(V)|M(R)|O(D|G|K|L|M)|P(V)|R(I)|U(B|W)|X(R)|Y(M|P)|Z(E))|D(E(U)|J(I)|M(A)|N(K)|O(M)|Z(A))|E(C(U)|G(Y)|R(I)|S(H|P|T)|T(H))|F(I(N)|J(I)|L(K)|R(A|O)|S(M))|G(A(B)|B(R)|E(O)|G(Y)|H(A)|I(B|N)|L(P)|M(B)|N(B|Q)|R(C|D|L)|T(M)|U(F|M|Y))|H(K(G)|M(D)|N(D)|R(V)|T(I)|U(N))|I(D(N)|M(N)|N(D)|O(T)|R(L|N|Q)|S(L|R)|T(A))|J(A(M)|E(Y)|O(R)|P(N))|K(A(Z)|E(N)|G(Z)|H(M)|I(R)|N(A)|O(R)|W(T))|L(A(O)|B(N|R|Y)|C(A)|I(E)|K(A)|S(O)|T(U)|U(X)|V(A))|M(A(C|F|R)|C(O)|D(A|G|V)|E(X)|H(L)|K(D)|L(I|T)|M(R)|N(E|G|P)|O(Z)|R(T)|S(R)|T(Q)|U(S)|W(I)|Y(S|T))|N(A(M)|C(L)|E(R)|F(K)|G(A)|I(C|U)|L(D)|O(R)|P(L)|R(U)|Z(L))|O(M(N))|P(A(K|N)|C(N)|E(R)|H(L)|L(W)|N(G)|O(L)|R(I|K|T|Y)|S(E)|Y(F))|Q(A(T))|R(E(U)|O(U)|U(S)|W(A))|S(A(U)|D(N)|E(N)|G(P|S)|H(N)|J(M)|L(B|E|V)|M(R)|O(M)|P(M)|R(B)|S(D)|T(P)|U(R)|V(K|N)|W(E|Z)|X(M)|Y(C|R))|T(C(A|D)|G(O)|H(A)|J(K)|K(L|M)|L(S)|O(N)|T(O)|U(N|R|V)|W(N)|Z(A))|U(G(A)|K(R)|M(I)|R(Y)|S(A)|Z(B))|V(A(T)|C(T)|E(N)|G(B)|I(R)|N(M)|U(T))|W(L(F)|S(M))|Y(E(M))|Z(A(F)|M(B)|W(E)|Z(Z))"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_UsoCFDI">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="CN01"/>
      <xs:enumeration value="CP01"/>
      <xs:enumeration value="D01"/>
      <xs:enumeration value="D02"/>
      <xs:enumeration value="D03"/>
      <xs:enumeration value="D04"/>
      <xs:enumeration value="D05"/>
      <xs:enumeration value="D06"/>
      <xs:enumeration value="D07"/>
      <xs:enumeration value="D08"/>
      <xs:enumeration value="D09"/>
      <xs:enumeration value="D10"/>
      <xs:enumeration value="G01"/>
      <xs:enumeration value="G02"/>
      <xs:enumeration value="G03"/>
      <xs:enumeration value="I01"/>
      <xs:enumeration value="I02"/>
      <xs:enumeration value="I03"/>
      <xs:enumeration value="I04"/>
      <xs:enumeration value="I05"/>
      <xs:enumeration value="I06"/>
      <xs:enumeration value="I07"/>
      <xs:enumeration value="I08"/>
      <xs:enumeration value="S01"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_ClaveUnidad">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="[0-9A-Za-z]{1,3}"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_ObjetoImp">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
      <xs:enumeration value="05"/>
      <xs:enumeration value="06"/>
      <xs:enumeration value="07"/>
      <xs:enumeration value="08"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Impuesto">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="001"/>
      <xs:enumeration value="002"/>
      <xs:enumeration value="003"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_TipoFactor">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="Cuota"/>
      <xs:enumeration value="Exento"/>
      <xs:enumeration value="Tasa"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_CodigoPostal">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="[0-9]{5}"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_ClaveProdServ">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="[0-9]{8}"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Colonia">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
    </xs:restriction>
  </xs:simpleType>
</xs:schema>
)zorbelcat";

extern const std::string_view kCatalogoCfdiTodos;
const std::string_view kCatalogoCfdiTodos = R"zorbelcat(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:catCFDI="http://www.sat.gob.mx/sitio_internet/cfd/catalogos" xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="http://www.sat.gob.mx/sitio_internet/cfd/catalogos" elementFormDefault="unqualified" attributeFormDefault="unqualified">
  <xs:simpleType name="c_FormaPago">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
      <xs:enumeration value="05"/>
      <xs:enumeration value="06"/>
      <xs:enumeration value="08"/>
      <xs:enumeration value="12"/>
      <xs:enumeration value="13"/>
      <xs:enumeration value="14"/>
      <xs:enumeration value="15"/>
      <xs:enumeration value="17"/>
      <xs:enumeration value="23"/>
      <xs:enumeration value="24"/>
      <xs:enumeration value="25"/>
      <xs:enumeration value="26"/>
      <xs:enumeration value="27"/>
      <xs:enumeration value="28"/>
      <xs:enumeration value="29"/>
      <xs:enumeration value="30"/>
      <xs:enumeration value="31"/>
      <xs:enumeration value="99"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Moneda">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="A(E(D)|F(N)|L(L)|M(D)|N(G)|O(A)|R(S)|U(D)|W(G)|Z(N))|B(A(M)|B(D)|D(T)|G(N)|H(D)|I(F)|M(D)|N(D)|O(B|V)|R(L)|S(D)|T(N)|W(P)|Y(R)|Z(D))|C(A(D)|D(F)|H(E|F|W)|L(F|P)|N(H|Y)|O(P|U)|R(C)|U(C|P)|V(E)|Z(K))|D(J(F)|K(K)|O(P)|Z(D))|E(G(P)|R(N)|S(D)|T(B)|U(R))|F(J(D)|K(P))|G(B(P)|E(L)|H(S)|I(P)|M(D)|N(F)|T(Q)|Y(D))|H(K(D)|N(L)|R(K)|T(G)|U(F))|I(D(R)|L(S)|N(R)|Q(D)|R(R)|S(K))|J(M(D)|O(D)|P(Y))|K(E(S)|G(S)|H(R)|M(F)|P(W)|R(W)|W(D)|Y(D)|Z(T))|L(A(K)|B(P)|K(R)|R(D)|S(L)|Y(D))|M(A(D)|D(L)|G(A)|K(D)|M(K)|N(T)|O(P)|R(O)|U(R)|V(R)|W(K)|X(N|V)|Y(R)|Z(N))|N(A(D)|G(N)|I(C|O)|O(K)|P(R)|Z(D))|O(M(R))|P(A(B)|E(N)|G(K)|H(P)|K(R)|L(N)|Y(G))|Q(A(R))|R(O(N)|S(D)|U(B)|W(F))|S(A(R)|B(D)|C(R)|D(G)|E(K)|G(D)|H(P)|L(L)|O(S)|R(D)|S(P)|T(D)|V(C)|Y(P)|Z(L))|T(H(B)|J(S)|M(T)|N(D)|O(P)|R(Y)|T(D)|W(D)|Z(S))|U(A(H)|G(X)|S(D|N)|Y(I|P|U)|Z(S))|V(E(F|S)|N(D)|U(V))|W(S(T))|X(A(F|G|U)|B(A|B|C|D)|C(D)|D(R)|O(F)|P(D|F|T)|S(U)|T(S)|U(A)|X(X))|Y(E(R))|Z(A(R)|M(W)|W(L))"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_TipoDeComprobante">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="E"/>
      <xs:enumeration value="I"/>
      <xs:enumeration value="N"/>
      <xs:enumeration value="P"/>
      <xs:enumeration value="T"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Exportacion">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_MetodoPago">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="PPD"/>
      <xs:enumeration value="PUE"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Periodicidad">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
      <xs:enumeration value="05"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Meses">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
      <xs:enumeration value="05"/>
      <xs:enumeration value="06"/>
      <xs:enumeration value="07"/>
      <xs:enumeration value="08"/>
      <xs:enumeration value="09"/>
      <xs:enumeration value="10"/>
      <xs:enumeration value="11"/>
      <xs:enumeration value="12"/>
      <xs:enumeration value="13"/>
      <xs:enumeration value="14"/>
      <xs:enumeration value="15"/>
      <xs:enumeration value="16"/>
      <xs:enumeration value="17"/>
      <xs:enumeration value="18"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_TipoRelacion">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
      <xs:enumeration value="05"/>
      <xs:enumeration value="06"/>
      <xs:enumeration value="07"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_RegimenFiscal">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="601"/>
      <xs:enumeration value="603"/>
      <xs:enumeration value="605"/>
      <xs:enumeration value="606"/>
      <xs:enumeration value="607"/>
      <xs:enumeration value="608"/>
      <xs:enumeration value="610"/>
      <xs:enumeration value="611"/>
      <xs:enumeration value="612"/>
      <xs:enumeration value="614"/>
      <xs:enumeration value="615"/>
      <xs:enumeration value="616"/>
      <xs:enumeration value="620"/>
      <xs:enumeration value="621"/>
      <xs:enumeration value="622"/>
      <xs:enumeration value="623"/>
      <xs:enumeration value="624"/>
      <xs:enumeration value="625"/>
      <xs:enumeration value="626"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Pais">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="A(B(W)|F(G)|G(O)|I(A)|L(A|B)|N(D)|R(E|G|M)|S(M)|T(A|F|G)|U(S|T)|Z(E))|B(D(I)|E(L|N|S)|F(A)|G(D|R)|H(R|S)|I(H)|L(M|R|Z)|M(U)|O(L)|R(A|B|N)|T(N)|V(T)|W(A))|C(A(F|N)|C(K)|H(E|L|N)|I(V)|M(R)|O(D|G|K|L|M)|P(V)|R(I)|U(B|W)|X(R)|Y(M|P)|Z(E))|D(E(U)|J(I)|M(A)|N(K)|O(M)|Z(A))|E(C(U)|G(Y)|R(I)|S(H|P|T)|T(H))|F(I(N)|J(I)|L(K)|R(A|O)|S(M))|G(A(B)|B(R)|E(O)|G(Y)|H(A)|I(B|N)|L(P)|M(B)|N(B|Q)|R(C|D|L)|T(M)|U(F|M|Y))|H(K(G)|M(D)|N(D)|R(V)|T(I)|U(N))|I(D(N)|M(N)|N(D)|O(T)|R(L|N|Q)|S(L|R)|T(A))|J(A(M)|E(Y)|O(R)|P(N))|K(A(Z)|E(N)|G(Z)|H(M)|I(R)|N(A)|O(R)|W(T))|L(A(O)|B(N|R|Y)|C(A)|I(E)|K(A)|S(O)|T(U)|U(X)|V(A))|M(A(C|F|R)|C(O)|D(A|G|V)|E(X)|H(L)|K(D)|L(I|T)|M(R)|N(E|G|P)|O(Z)|R(T)|S(R)|T(Q)|U(S)|W(I)|Y(S|T))|N(A(M)|C(L)|E(R)|F(K)|G(A)|I(C|U)|L(D)|O(R)|P(L)|R(U)|Z(L))|O(M(N))|P(A(K|N)|C(N)|E(R)|H(L)|L(W)|N(G)|O(L)|R(I|K|T|Y)|S(E)|Y(F))|Q(A(T))|R(E(U)|O(U)|U(S)|W(A))|S(A(U)|D(N)|E(N)|G(P|S)|H(N)|J(M)|L(B|E|V)|M(R)|O(M)|P(M)|R(B)|S(D)|T(P)|U(R)|V(K|N)|W(E|Z)|X(M)|Y(C|R))|T(C(A|D)|G(O)|H(A)|J(K)|K(L|M)|L(S)|O(N)|T(O)|U(N|R|V)|W(N)|Z(A))|U(G(A)|K(R)|M(I)|R(Y)|S(A)|Z(B))|V(A(T)|C(T)|E(N)|G(B)|I(R)|N(M)|U(T))|W(L(F)|S(M))|Y(E(M))|Z(A(F)|M(B)|W(E)|Z(Z))"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_UsoCFDI">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="CN01"/>
      <xs:enumeration value="CP01"/>
      <xs:enumeration value="D01"/>
      <xs:enumeration value="D02"/>
      <xs:enumeration value="D03"/>
      <xs:enumeration value="D04"/>
      <xs:enumeration value="D05"/>
      <xs:enumeration value="D06"/>
      <xs:enumeration value="D07"/>
      <xs:enumeration value="D08"/>
      <xs:enumeration value="D09"/>
      <xs:enumeration value="D10"/>
      <xs:enumeration value="G01"/>
      <xs:enumeration value="G02"/>
      <xs:enumeration value="G03"/>
      <xs:enumeration value="I01"/>
      <xs:enumeration value="I02"/>
      <xs:enumeration value="I03"/>
      <xs:enumeration value="I04"/>
      <xs:enumeration value="I05"/>
      <xs:enumeration value="I06"/>
      <xs:enumeration value="I07"/>
      <xs:enumeration value="I08"/>
      <xs:enumeration value="S01"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_ClaveUnidad">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="0(5|6|8)|1(0|1|3|4|5|6|7|8|9|A|B|C|D|E|F|G|H|I|J|K|L|M|X)|2(0|1|2|3|4|5|6|7|8|9|A|B|C|G|H|I|J|K|L|M|N|P|Q|R|U|V|X|Y|Z)|3(0|1|2|3|4|5|6|7|8|B|C|E|G|H|I)|4(0|1|4|5|6|7|8|B|C|E|G|H|K|L|M|N|O|P|Q|R|T|U|W|X)|5(3|4|6|7|8|9|A|B|C|E|F|G|H|I|J|K|P|Q)|6(0|1|2|3|4|6|9)|7(1|2|3|4|6|7|8)|8(0|1|4|5|7|9)|9(0|1|2|3|4|5|6|7|8)|A(1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4((0|1|2|3|4|5|7|8|9)?)|5((0|1|2|3|4|5|6|7|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7((0|1|3|4|5|6|7|8|9)?)|8((0|1|2|3|4|5|6|7|8|9)?)|9((0|1|3|4|5|6|7|8|9)?)|A|B|C(R|T)|D|E|H|I|J|K|L|M(H|P)|N(N)|P((Z)?)|Q|R((E)?)|S((M|U)?)|T(M|T)|W((G)?)|Y|Z)|B(0|1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4((0|1|2|3|4|5|6|7|8|9)?)|5((0|1|2|3|4|5|6|7|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7((0|1|2|3|4|5|6|7|8|9)?)|8((0|1|2|3|4|5|6|7|8|9)?)|9((0|1|2|3|4|5|6|7|8|9)?)|A(R)|B|F(T)|H((P)?)|I(L)|L(D|L)|P((M)?)|Q(L)|T(U)|U(A|I)|W|Z)|C(0|1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4((0|1|2|3|4|5|6|7|8|9)?)|5((0|1|2|3|4|5|6|7|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7((0|1|2|3|4|5|6|7|8|9)?)|8((0|1|2|3|4|5|6|7|8|9)?)|9((0|1|2|3|4|5|6|7|8|9)?)|C(T)|D(L)|E((L|N)?)|G((M)?)|K((G)?)|L(F|T)|M(K|Q|T)|N(P|T)|O(U)|T(G|M|N)|U(R)|W(A|I)|Z)|D(0(3|4)|1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3(0|1|2|3|4|5|6|7|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5((0|1|2|3|4|5|6|7|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7((0|1|2|3|4|5|6|7|8|9)?)|8((0|1|2|3|5|6|7|8|9)?)|9((0|1|2|3|4|5|6|8|9)?)|A(A|D|Y)|B|C|D|E((C)?)|G|I|J|L(T)|M(A|K|O|Q|T)|N|P(C|R|T)|Q|R(A|I|L|M)|S|T((N)?)|U|W(T)|Y|Z(N|P)|x)|E(0(1|7|8|9)|1(0|1|2|4|5|6|7|8|9)|2(0|1|2|3|5|7|8)|3((0|1|2|3|4|5|6|7|8|9)?)|4((0|1|2|3|4|5|6|7|8|9)?)|5((0|1|2|3|4|5|6|7|8|9)?)|6(0|1|2|3|4|5|6|7|8|9)|7(0|1|2|3|4|5|6|7|8|9)|8(0|1|2|3|4|5|6|7|8|9)|9(0|1|2|3|4|5|6|7|8|9)|A|B|P|Q)|F(0(1|2|3|4|5|6|7|8)|1((0|1|2|3|4|5|6|7|8|9)?)|2(0|1|2|3|4|5|6|7|8|9)|3(0|1|2|3|4|5|6|7|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7(0|1|2|3|4|5|6|7|8|9)|8(0|1|2|3|4|5|6|7|8|9)|9((0|1|2|3|4|5|6|7|8|9)?)|A(H|R)|B((M)?)|C|D|E|F|G|H|I(T)|L|M|O(T)|P|R|S|T(K|Q))|G(0(1|4|5|6|8|9)|1(0|1|2|3|4|5|6|7|8|9)|2((0|1|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7((0|1|2|3|4|5|6|7|8|9)?)|8(0|1|2|3|4|5|6|7|8|9)|9(0|1|2|3|4|5|6|7|8|9)|B((Q)?)|C|D(W)|E|F((I)?)|G(R)|H|I(A|C|I|P)|J|K|L((D|I|L)?)|M|N|O|P|Q|R(M|N|O)|T|V|W((H)?)|Y|Z|d)|H(0(3|4|5|6|7|8|9)|1((0|1|2|3|4|5|6|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3(0|1|2|3|4|5|6|7|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7(0|1|2|3|4|5|6|7|8|9)|8(0|1|2|3|4|5|7|8|9)|9(0|1|2|3|4|5|6|8|9)|A((R)?)|B(A|X)|C|D((W)?)|E((A)?)|F|G(M)|H|I((U)?)|J|K((M)?)|L((T)?)|M((Q|T)?)|N|O|P((A)?)|S|T((Z)?)|U(R)|Y)|I(A|C|E|F|I|M|N(H|K|Q)|P|S(D)|T|U|V)|J(1(0|2|3|4|5|6|7|8|9)|2((0|1|2|3|4|5|6|7|8|9)?)|3(0|1|2|3|4|5|6|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7(0|1|2|3|4|5|6|8|9)|8(1|2|3|4|5|7|9)|9(0|1|2|3|4|5|6|7|8|9)|B|E|K|M|N(T)|O(U)|P(S)|W(L)|o)|K(1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4(0|1|2|3|5|6|7|8|9)|5((0|1|2|3|4|5|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7(0|1|3|4|5|6|7|8|9)|8(0|1|2|3|4|5|6|7|8|9)|9(0|1|2|3|4|5|6|7|8|9)|A((T)?)|B((A)?)|C(C)|D((W)?)|E(L)|F|G(M|S)|H(Y|Z)|I((C|P)?)|J((O)?)|L((K|X)?)|M(A|H|K|Q|T)|N(I|M|S|T)|O|P(A|H|O|P)|R|S((D|H)?)|T((N)?)|U(R)|V(A|R|T)|W((H|N|O|S|T)?)|X)|L(1(0|1|2|3|4|5|6|7|8|9)|2((0|1|3|4|5|6|7|8|9)?)|3(0|1|2|3|4|5|6|7|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7(0|1|2|3|4|5|6|7|8|9)|8(0|1|2|3|4|5|6|7|8|9)|9(0|1|2|3|4|5|6|8|9)|A((C)?)|B(R|T)|C|D|E((F)?)|F|H|I|J|K|M|N|O|P((A)?)|R|S|T(N|R)|U(B|M|X)|X|Y)|M(0|1((0|1|2|3|4|5|6|7|8|9)?)|2(0|1|2|3|4|5|6|7|9)|3(0|1|2|3|4|5|6|7|8|9)|4((0|1|2|3|4|5|6|7|8|9)?)|5((0|1|2|3|5|6|7|8|9)?)|6(0|1|2|3|4|5|6|7|8|9)|7((0|1|2|3|4|5|6|7|8|9)?)|8(0|1|2|3|4|5|6|7|8|9)|9((0|1|2|3|4|5|6|7|8|9)?)|A((H|L|M|R|W)?)|B(E|F|R)|C((U)?)|D|F|G(M)|H(Z)|I(K|L|N|O|U)|K|L(D|T)|M(K|Q|T)|N(D)|O(N)|P(A)|Q((H|S)?)|S(K)|T(K|Q|R|S)|V((A)?)|W(H))|N(1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7(0|1|2|3|4|5|6|7|8|9)|8(0|1|2|3|4|5|6|7|8|9)|9(0|1|2|3|4|5|6|7|8|9)|A((R)?)|B((B)?)|C((L)?)|D|E((W)?)|F|G|H|I((L|U)?)|J|L|M(3|I|P)|N|P(R|T)|Q|R|T((T)?)|V|X|Y)|O(A|D(E)|N((Z)?)|P((M)?)|T|Z((A|I)?)|h(m))|P(0|1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4((0|1|2|3|4|5|6|7|8|9)?)|5((0|1|2|3|4|5|6|7|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7((0|1|2|3|4|5|6|7|8|9)?)|8((0|1|2|3|4|5|6|7|8|9)?)|9((0|1|2|3|4|5|6|7|8|9)?)|A(L)|B|D|E|F(L)|G(L)|I|L(A)|M|O|Q|R|S|T((D|I|L|N)?)|V|W|Y|Z)|Q(1(0|1|2|3|4|5|6|7|8|9)|2(0|1|2|3|4|5|6|7|8|9)|3((0|1|2|3|4|5|6|7|8|9)?)|4(0|1|2)|A((N)?)|B|D|H|K|R|T((D|I|L|R)?))|R(1|9|H|K|M|N|O(M)|P((M|S)?)|S|T|U)|S(3|4|5|6|7|8|A(N)|C(O|R)|D|E((C|T)?)|G|H(T)|I(E)|K|M(3|I)|N|Q((R)?)|R|S((T)?)|T(C|I|K|L|N|W)|W|X|Y(R))|T(0|1|3|4|5|6|7|8|A((B|H|N)?)|C|D|E|F|I((C|P)?)|J|K(M)|L|M(S)|N(E)|P((I|R)?)|Q((D)?)|R((L)?)|S(D|H|T)|T((S)?)|V|W|s|u)|U(1|2|A|B|C|D|E|F|H|M|N)|V(A|L(T)|P|S)|W(2|4|A|B|C(D)|E((B|E)?)|G|H((R)?)|I|M|R|S(D)|T(T)|W)|X(1((A|B|D|F|G|w)?)|2(C)|3(A|H)|4(3|4|A|B|C|D|F|G|H)|5(H|L|M)|6(H|P)|7(A|B)|8(A|B|C)|A(A|B|C|D|E|F|G|H|I|J|L|M|P|T|V)|B(4|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z)|C(A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z)|D(A|B|C|G|H|I|J|K|L|M|N|P|R|S|T|U|V|W|X|Y)|E(C|D|E|F|G|H|I|N)|F(B|C|D|E|I|L|O|P|R|T|W|X)|G(B|I|L|R|U|Y|Z)|H(A|B|C|G|N|R)|I(A|B|C|D|E|F|G|H|K|L|N|Z)|J(B|C|G|R|T|Y)|K(G|I)|L(E|G|T|U|V|Z)|M(A|B|C|E|R|S|T|W|X)|N(A|E|F|G|S|T|U|V)|O(A|B|C|D|E|F|K|T)|P(2|A|B|C|D|E|F|G|H|I|J|K|L|N|O|R|T|U|V|X|Y|Z)|Q(A|B|C|D|F|G|H|J|K|L|M|N|P|Q|R|S)|R(D|G|J|K|L|O|T|Z)|S(A|B|C|D|E|H|I|K|L|M|O|P|S|U|V|W|Y|Z)|T(1|B|C|D|G|I|K|L|N|O|R|S|T|U|V|W|Y|Z)|U(C|N)|V(A|G|I|K|L|N|O|P|Q|R|S|Y)|W(A|B|C|D|F|G|H|J|K|L|M|N|P|Q|R|S|T|U|V|W|X|Y|Z)|X(A|B|C|D|F|G|H|J|K)|Y(A|B|C|D|F|G|H|J|K|L|M|N|P|Q|R|S|T|W|X|Y|Z)|Z(A|B|C|D|F|G|H|J|K|L|M|N|P|Q|R|S|T|U|V|W|X|Y)|y(v))|Y(D(K|Q)|L|R(D)|T)|Z(1((1)?)|5|6|8|P|Z)"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_ObjetoImp">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="01"/>
      <xs:enumeration value="02"/>
      <xs:enumeration value="03"/>
      <xs:enumeration value="04"/>
      <xs:enumeration value="05"/>
      <xs:enumeration value="06"/>
      <xs:enumeration value="07"/>
      <xs:enumeration value="08"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Impuesto">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="001"/>
      <xs:enumeration value="002"/>
      <xs:enumeration value="003"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_TipoFactor">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:enumeration value="Cuota"/>
      <xs:enumeration value="Exento"/>
      <xs:enumeration value="Tasa"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Estado">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="A(B|G(U)|K|L|R|Z)|B(C((N|S)?))|C(A((M)?)|H(H|P)|M(X)|O((A|L)?)|T)|D(E|U(R))|F(L)|G(A|R(O)|U(A))|H(I((D)?))|I(A|D|L|N)|J(A(L))|K(S|Y)|L(A)|M(A|B|D|E((X)?)|I((C)?)|N|O((R)?)|S|T)|N(A(Y)|B|C|D|E|H|J|L((E)?)|M|S|T|V|Y)|O(A(X)|H|K|N|R)|P(A|E|U(E))|Q(C|U(E))|R(I|O(O))|S(C|D|I(N)|K|L(P)|O(N))|T(A(B|M)|L(A)|N|X)|U(N|T)|V(A|E(R)|T)|W(A|I|V|Y)|Y(T|U(C))|Z(A(C))"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Municipio">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="0(0(1|2|3|4|5|6|7|8|9)|1(0|1|2|3|4|5|6|7|8|9)|2(0|1|2|3|4|5|6|7|8|9)|3(0|1|2|3|4|5|6|7|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7(0|1|2|3|4|5|6|7|8|9)|8(0|1|2|3|4|5|6|7|8|9)|9(0|1|2|3|4|5|6|7|8|9))|1(0(0|1|2|3|4|5|6|7|8|9)|1(0|1|2|3|4|5|6|7|8|9)|2(0|1|2|3|4|5|6|7|8|9)|3(0|1|2|3|4|5|6|7|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7(0|1|2|3|4|5|6|7|8|9)|8(0|1|2|3|4|5|6|7|8|9)|9(0|1|2|3|4|5|6|7|8|9))|2(0(0|1|2|3|4|5|6|7|8|9)|1(0|1|2|3|4|5|6|7|8|9)|2(0|1|2|3|4|5|6|7|8|9)|3(0|1|2|3|4|5|6|7|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7(0|1|2|3|4|5|6|7|8|9)|8(0|1|2|3|4|5|6|7|8|9)|9(0|1|2|3|4|5|6|7|8|9))|3(0(0|1|2|3|4|5|6|7|8|9)|1(0|1|2|3|4|5|6|7|8|9)|2(0|1|2|3|4|5|6|7|8|9)|3(0|1|2|3|4|5|6|7|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7(0|1|2|3|4|5|6|7|8|9)|8(0|1|2|3|4|5|6|7|8|9)|9(0|1|2|3|4|5|6|7|8|9))|4(0(0|1|2|3|4|5|6|7|8|9)|1(0|1|2|3|4|5|6|7|8|9)|2(0|1|2|3|4|5|6|7|8|9)|3(0|1|2|3|4|5|6|7|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7(0|1|2|3|4|5|6|7|8|9)|8(0|1|2|3|4|5|6|7|8|9)|9(0|1|2|3|4|5|6|7|8|9))|5(0(0|1|2|3|4|5|6|7|8|9)|1(0|1|2|3|4|5|6|7|8|9)|2(0|1|2|3|4|5|6|7|8|9)|3(0|1|2|3|4|5|6|7|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|3|4|5|6|7|8|9)|7(0))"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Localidad">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="0(1|2|3|4|5|6|7|8|9)|1(0|1|2|3|4|5|6|7|8|9)|2(0|1|2|3|4|5|6|7|8|9)|3(0|1|2|3|4|5|6|7|8|9)|4(0|1|2|3|4|5|6|7|8|9)|5(0|1|2|3|4|5|6|7|8|9)|6(0|1|2|6|7|8|9)"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_CodigoPostal">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="[0-9]{5}"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_ClaveProdServ">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="[0-9]{8}"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Colonia">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
    </xs:restriction>
  </xs:simpleType>
</xs:schema>
)zorbelcat";

}  // namespace zorbel::sat
