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
      <xs:pattern value="A(E(D)|F(N)|L(L)|M(D)|N(G)|O(A)|R(S)|U(D)|W(G)|Z(N))|B(A(M)|B(D)|D(T)|G(N)|H(D)|I(F)|M(D)|N(D)|O[BV]|R(L)|S(D)|T(N)|W(P)|Y(R)|Z(D))|C(A(D)|D(F)|H[EFW]|L[FP]|N[HY]|O[PU]|R(C)|U[CP]|V(E)|Z(K))|D(J(F)|K(K)|O(P)|Z(D))|E(G(P)|R(N)|S(D)|T(B)|U(R))|F(J(D)|K(P))|G(B(P)|E(L)|H(S)|I(P)|M(D)|N(F)|T(Q)|Y(D))|H(K(D)|N(L)|R(K)|T(G)|U(F))|I(D(R)|L(S)|N(R)|Q(D)|R(R)|S(K))|J(M(D)|O(D)|P(Y))|K(E(S)|G(S)|H(R)|M(F)|P(W)|R(W)|W(D)|Y(D)|Z(T))|L(A(K)|B(P)|K(R)|R(D)|S(L)|Y(D))|M(A(D)|D(L)|G(A)|K(D)|M(K)|N(T)|O(P)|R(O)|U(R)|V(R)|W(K)|X[NV]|Y(R)|Z(N))|N(A(D)|G(N)|I[CO]|O(K)|P(R)|Z(D))|O(M(R))|P(A(B)|E(N)|G(K)|H(P)|K(R)|L(N)|Y(G))|Q(A(R))|R(O(N)|S(D)|U(B)|W(F))|S(A(R)|B(D)|C(R)|D(G)|E(K)|G(D)|H(P)|L(L)|O(S)|R(D)|S(P)|T(D)|V(C)|Y(P)|Z(L))|T(H(B)|J(S)|M(T)|N(D)|O(P)|R(Y)|T(D)|W(D)|Z(S))|U(A(H)|G(X)|S[DN]|Y[IPU]|Z(S))|V(E[FS]|N(D)|U(V))|W(S(T))|X(A[FGU]|B[ABCD]|C(D)|D(R)|O(F)|P[DFT]|S(U)|T(S)|U(A)|X(X))|Y(E(R))|Z(A(R)|M(W)|W(L))"/>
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
      <xs:pattern value="A(B(W)|F(G)|G(O)|I(A)|L[AB]|N(D)|R[EGM]|S(M)|T[AFG]|U[ST]|Z(E))|B(D(I)|E[LNS]|F(A)|G[DR]|H[RS]|I(H)|L[MRZ]|M(U)|O(L)|R[ABN]|T(N)|V(T)|W(A))|C(A[FN]|C(K)|H[ELN]|I(V)|M(R)|O[DGKLM]|P(V)|R(I)|U[BW]|X(R)|Y[MP]|Z(E))|D(E(U)|J(I)|M(A)|N(K)|O(M)|Z(A))|E(C(U)|G(Y)|R(I)|S[HPT]|T(H))|F(I(N)|J(I)|L(K)|R[AO]|S(M))|G(A(B)|B(R)|E(O)|G(Y)|H(A)|I[BN]|L(P)|M(B)|N[BQ]|R[CDL]|T(M)|U[FMY])|H(K(G)|M(D)|N(D)|R(V)|T(I)|U(N))|I(D(N)|M(N)|N(D)|O(T)|R[LNQ]|S[LR]|T(A))|J(A(M)|E(Y)|O(R)|P(N))|K(A(Z)|E(N)|G(Z)|H(M)|I(R)|N(A)|O(R)|W(T))|L(A(O)|B[NRY]|C(A)|I(E)|K(A)|S(O)|T(U)|U(X)|V(A))|M(A[CFR]|C(O)|D[AGV]|E(X)|H(L)|K(D)|L[IT]|M(R)|N[EGP]|O(Z)|R(T)|S(R)|T(Q)|U(S)|W(I)|Y[ST])|N(A(M)|C(L)|E(R)|F(K)|G(A)|I[CU]|L(D)|O(R)|P(L)|R(U)|Z(L))|O(M(N))|P(A[KN]|C(N)|E(R)|H(L)|L(W)|N(G)|O(L)|R[IKTY]|S(E)|Y(F))|Q(A(T))|R(E(U)|O(U)|U(S)|W(A))|S(A(U)|D(N)|E(N)|G[PS]|H(N)|J(M)|L[BEV]|M(R)|O(M)|P(M)|R(B)|S(D)|T(P)|U(R)|V[KN]|W[EZ]|X(M)|Y[CR])|T(C[AD]|G(O)|H(A)|J(K)|K[LM]|L(S)|O(N)|T(O)|U[NRV]|W(N)|Z(A))|U(G(A)|K(R)|M(I)|R(Y)|S(A)|Z(B))|V(A(T)|C(T)|E(N)|G(B)|I(R)|N(M)|U(T))|W(L(F)|S(M))|Y(E(M))|Z(A(F)|M(B)|W(E)|Z(Z))"/>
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
      <xs:pattern value="A(E(D)|F(N)|L(L)|M(D)|N(G)|O(A)|R(S)|U(D)|W(G)|Z(N))|B(A(M)|B(D)|D(T)|G(N)|H(D)|I(F)|M(D)|N(D)|O[BV]|R(L)|S(D)|T(N)|W(P)|Y(R)|Z(D))|C(A(D)|D(F)|H[EFW]|L[FP]|N[HY]|O[PU]|R(C)|U[CP]|V(E)|Z(K))|D(J(F)|K(K)|O(P)|Z(D))|E(G(P)|R(N)|S(D)|T(B)|U(R))|F(J(D)|K(P))|G(B(P)|E(L)|H(S)|I(P)|M(D)|N(F)|T(Q)|Y(D))|H(K(D)|N(L)|R(K)|T(G)|U(F))|I(D(R)|L(S)|N(R)|Q(D)|R(R)|S(K))|J(M(D)|O(D)|P(Y))|K(E(S)|G(S)|H(R)|M(F)|P(W)|R(W)|W(D)|Y(D)|Z(T))|L(A(K)|B(P)|K(R)|R(D)|S(L)|Y(D))|M(A(D)|D(L)|G(A)|K(D)|M(K)|N(T)|O(P)|R(O)|U(R)|V(R)|W(K)|X[NV]|Y(R)|Z(N))|N(A(D)|G(N)|I[CO]|O(K)|P(R)|Z(D))|O(M(R))|P(A(B)|E(N)|G(K)|H(P)|K(R)|L(N)|Y(G))|Q(A(R))|R(O(N)|S(D)|U(B)|W(F))|S(A(R)|B(D)|C(R)|D(G)|E(K)|G(D)|H(P)|L(L)|O(S)|R(D)|S(P)|T(D)|V(C)|Y(P)|Z(L))|T(H(B)|J(S)|M(T)|N(D)|O(P)|R(Y)|T(D)|W(D)|Z(S))|U(A(H)|G(X)|S[DN]|Y[IPU]|Z(S))|V(E[FS]|N(D)|U(V))|W(S(T))|X(A[FGU]|B[ABCD]|C(D)|D(R)|O(F)|P[DFT]|S(U)|T(S)|U(A)|X(X))|Y(E(R))|Z(A(R)|M(W)|W(L))"/>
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
      <xs:pattern value="A(B(W)|F(G)|G(O)|I(A)|L[AB]|N(D)|R[EGM]|S(M)|T[AFG]|U[ST]|Z(E))|B(D(I)|E[LNS]|F(A)|G[DR]|H[RS]|I(H)|L[MRZ]|M(U)|O(L)|R[ABN]|T(N)|V(T)|W(A))|C(A[FN]|C(K)|H[ELN]|I(V)|M(R)|O[DGKLM]|P(V)|R(I)|U[BW]|X(R)|Y[MP]|Z(E))|D(E(U)|J(I)|M(A)|N(K)|O(M)|Z(A))|E(C(U)|G(Y)|R(I)|S[HPT]|T(H))|F(I(N)|J(I)|L(K)|R[AO]|S(M))|G(A(B)|B(R)|E(O)|G(Y)|H(A)|I[BN]|L(P)|M(B)|N[BQ]|R[CDL]|T(M)|U[FMY])|H(K(G)|M(D)|N(D)|R(V)|T(I)|U(N))|I(D(N)|M(N)|N(D)|O(T)|R[LNQ]|S[LR]|T(A))|J(A(M)|E(Y)|O(R)|P(N))|K(A(Z)|E(N)|G(Z)|H(M)|I(R)|N(A)|O(R)|W(T))|L(A(O)|B[NRY]|C(A)|I(E)|K(A)|S(O)|T(U)|U(X)|V(A))|M(A[CFR]|C(O)|D[AGV]|E(X)|H(L)|K(D)|L[IT]|M(R)|N[EGP]|O(Z)|R(T)|S(R)|T(Q)|U(S)|W(I)|Y[ST])|N(A(M)|C(L)|E(R)|F(K)|G(A)|I[CU]|L(D)|O(R)|P(L)|R(U)|Z(L))|O(M(N))|P(A[KN]|C(N)|E(R)|H(L)|L(W)|N(G)|O(L)|R[IKTY]|S(E)|Y(F))|Q(A(T))|R(E(U)|O(U)|U(S)|W(A))|S(A(U)|D(N)|E(N)|G[PS]|H(N)|J(M)|L[BEV]|M(R)|O(M)|P(M)|R(B)|S(D)|T(P)|U(R)|V[KN]|W[EZ]|X(M)|Y[CR])|T(C[AD]|G(O)|H(A)|J(K)|K[LM]|L(S)|O(N)|T(O)|U[NRV]|W(N)|Z(A))|U(G(A)|K(R)|M(I)|R(Y)|S(A)|Z(B))|V(A(T)|C(T)|E(N)|G(B)|I(R)|N(M)|U(T))|W(L(F)|S(M))|Y(E(M))|Z(A(F)|M(B)|W(E)|Z(Z))"/>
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
      <xs:pattern value="0[568]|1[013456789ABCDEFGHIJKLMX]|2[0123456789ABCGHIJKLMNPQRUVXYZ]|3[012345678BCEGHI]|4[0145678BCEGHKLMNOPQRTUWX]|5[346789ABCEFGHIJKPQ]|6[0123469]|7[1234678]|8[014579]|9[012345678]|A(1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4((0|1|2|3|4|5|7|8|9)?)|5((0|1|2|3|4|5|6|7|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7((0|1|3|4|5|6|7|8|9)?)|8((0|1|2|3|4|5|6|7|8|9)?)|9((0|1|3|4|5|6|7|8|9)?)|A|B|C[RT]|D|E|H|I|J|K|L|M[HP]|N(N)|P((Z)?)|Q|R((E)?)|S((M|U)?)|T[MT]|W((G)?)|Y|Z)|B(0|1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4((0|1|2|3|4|5|6|7|8|9)?)|5((0|1|2|3|4|5|6|7|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7((0|1|2|3|4|5|6|7|8|9)?)|8((0|1|2|3|4|5|6|7|8|9)?)|9((0|1|2|3|4|5|6|7|8|9)?)|A(R)|B|F(T)|H((P)?)|I(L)|L[DL]|P((M)?)|Q(L)|T(U)|U[AI]|W|Z)|C(0|1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4((0|1|2|3|4|5|6|7|8|9)?)|5((0|1|2|3|4|5|6|7|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7((0|1|2|3|4|5|6|7|8|9)?)|8((0|1|2|3|4|5|6|7|8|9)?)|9((0|1|2|3|4|5|6|7|8|9)?)|C(T)|D(L)|E((L|N)?)|G((M)?)|K((G)?)|L[FT]|M[KQT]|N[PT]|O(U)|T[GMN]|U(R)|W[AI]|Z)|D(0[34]|1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3[0123456789]|4[0123456789]|5((0|1|2|3|4|5|6|7|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7((0|1|2|3|4|5|6|7|8|9)?)|8((0|1|2|3|5|6|7|8|9)?)|9((0|1|2|3|4|5|6|8|9)?)|A[ADY]|B|C|D|E((C)?)|G|I|J|L(T)|M[AKOQT]|N|P[CRT]|Q|R[AILM]|S|T((N)?)|U|W(T)|Y|Z[NP]|x)|E(0[1789]|1[012456789]|2[0123578]|3((0|1|2|3|4|5|6|7|8|9)?)|4((0|1|2|3|4|5|6|7|8|9)?)|5((0|1|2|3|4|5|6|7|8|9)?)|6[0123456789]|7[0123456789]|8[0123456789]|9[0123456789]|A|B|P|Q)|F(0[12345678]|1((0|1|2|3|4|5|6|7|8|9)?)|2[0123456789]|3[0123456789]|4[0123456789]|5[0123456789]|6[0123456789]|7[0123456789]|8[0123456789]|9((0|1|2|3|4|5|6|7|8|9)?)|A[HR]|B((M)?)|C|D|E|F|G|H|I(T)|L|M|O(T)|P|R|S|T[KQ])|G(0[145689]|1[0123456789]|2((0|1|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4[0123456789]|5[0123456789]|6[0123456789]|7((0|1|2|3|4|5|6|7|8|9)?)|8[0123456789]|9[0123456789]|B((Q)?)|C|D(W)|E|F((I)?)|G(R)|H|I[ACIP]|J|K|L((D|I|L)?)|M|N|O|P|Q|R[MNO]|T|V|W((H)?)|Y|Z|d)|H(0[3456789]|1((0|1|2|3|4|5|6|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3[0123456789]|4[0123456789]|5[0123456789]|6[0123456789]|7[0123456789]|8[012345789]|9[012345689]|A((R)?)|B[AX]|C|D((W)?)|E((A)?)|F|G(M)|H|I((U)?)|J|K((M)?)|L((T)?)|M((Q|T)?)|N|O|P((A)?)|S|T((Z)?)|U(R)|Y)|I(A|C|E|F|I|M|N[HKQ]|P|S(D)|T|U|V)|J(1[023456789]|2((0|1|2|3|4|5|6|7|8|9)?)|3[012345689]|4[0123456789]|5[0123456789]|6[0123456789]|7[012345689]|8[1234579]|9[0123456789]|B|E|K|M|N(T)|O(U)|P(S)|W(L)|o)|K(1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4[012356789]|5((0|1|2|3|4|5|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7[013456789]|8[0123456789]|9[0123456789]|A((T)?)|B((A)?)|C(C)|D((W)?)|E(L)|F|G[MS]|H[YZ]|I((C|P)?)|J((O)?)|L((K|X)?)|M[AHKQT]|N[IMST]|O|P[AHOP]|R|S((D|H)?)|T((N)?)|U(R)|V[ART]|W((H|N|O|S|T)?)|X)|L(1[0123456789]|2((0|1|3|4|5|6|7|8|9)?)|3[0123456789]|4[0123456789]|5[0123456789]|6[0123456789]|7[0123456789]|8[0123456789]|9[012345689]|A((C)?)|B[RT]|C|D|E((F)?)|F|H|I|J|K|M|N|O|P((A)?)|R|S|T[NR]|U[BMX]|X|Y)|M(0|1((0|1|2|3|4|5|6|7|8|9)?)|2[012345679]|3[0123456789]|4((0|1|2|3|4|5|6|7|8|9)?)|5((0|1|2|3|5|6|7|8|9)?)|6[0123456789]|7((0|1|2|3|4|5|6|7|8|9)?)|8[0123456789]|9((0|1|2|3|4|5|6|7|8|9)?)|A((H|L|M|R|W)?)|B[EFR]|C((U)?)|D|F|G(M)|H(Z)|I[KLNOU]|K|L[DT]|M[KQT]|N(D)|O(N)|P(A)|Q((H|S)?)|S(K)|T[KQRS]|V((A)?)|W(H))|N(1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4[0123456789]|5[0123456789]|6[0123456789]|7[0123456789]|8[0123456789]|9[0123456789]|A((R)?)|B((B)?)|C((L)?)|D|E((W)?)|F|G|H|I((L|U)?)|J|L|M[3IP]|N|P[RT]|Q|R|T((T)?)|V|X|Y)|O(A|D(E)|N((Z)?)|P((M)?)|T|Z((A|I)?)|h(m))|P(0|1((0|1|2|3|4|5|6|7|8|9)?)|2((0|1|2|3|4|5|6|7|8|9)?)|3((0|1|2|3|4|5|6|7|8|9)?)|4((0|1|2|3|4|5|6|7|8|9)?)|5((0|1|2|3|4|5|6|7|8|9)?)|6((0|1|2|3|4|5|6|7|8|9)?)|7((0|1|2|3|4|5|6|7|8|9)?)|8((0|1|2|3|4|5|6|7|8|9)?)|9((0|1|2|3|4|5|6|7|8|9)?)|A(L)|B|D|E|F(L)|G(L)|I|L(A)|M|O|Q|R|S|T((D|I|L|N)?)|V|W|Y|Z)|Q(1[0123456789]|2[0123456789]|3((0|1|2|3|4|5|6|7|8|9)?)|4[012]|A((N)?)|B|D|H|K|R|T((D|I|L|R)?))|R(1|9|H|K|M|N|O(M)|P((M|S)?)|S|T|U)|S(3|4|5|6|7|8|A(N)|C[OR]|D|E((C|T)?)|G|H(T)|I(E)|K|M[3I]|N|Q((R)?)|R|S((T)?)|T[CIKLNW]|W|X|Y(R))|T(0|1|3|4|5|6|7|8|A((B|H|N)?)|C|D|E|F|I((C|P)?)|J|K(M)|L|M(S)|N(E)|P((I|R)?)|Q((D)?)|R((L)?)|S[DHT]|T((S)?)|V|W|s|u)|U[12ABCDEFHMN]|V(A|L(T)|P|S)|W(2|4|A|B|C(D)|E((B|E)?)|G|H((R)?)|I|M|R|S(D)|T(T)|W)|X(1((A|B|D|F|G|w)?)|2(C)|3[AH]|4[34ABCDFGH]|5[HLM]|6[HP]|7[AB]|8[ABC]|A[ABCDEFGHIJLMPTV]|B[4ABCDEFGHIJKLMNOPQRSTUVWXYZ]|C[ABCDEFGHIJKLMNOPQRSTUVWXYZ]|D[ABCGHIJKLMNPRSTUVWXY]|E[CDEFGHIN]|F[BCDEILOPRTWX]|G[BILRUYZ]|H[ABCGNR]|I[ABCDEFGHKLNZ]|J[BCGRTY]|K[GI]|L[EGTUVZ]|M[ABCERSTWX]|N[AEFGSTUV]|O[ABCDEFKT]|P[2ABCDEFGHIJKLNORTUVXYZ]|Q[ABCDFGHJKLMNPQRS]|R[DGJKLOTZ]|S[ABCDEHIKLMOPSUVWYZ]|T[1BCDGIKLNORSTUVWYZ]|U[CN]|V[AGIKLNOPQRSY]|W[ABCDFGHJKLMNPQRSTUVWXYZ]|X[ABCDFGHJK]|Y[ABCDFGHJKLMNPQRSTWXYZ]|Z[ABCDFGHJKLMNPQRSTUVWXY]|y(v))|Y(D[KQ]|L|R(D)|T)|Z(1((1)?)|5|6|8|P|Z)"/>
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
      <xs:pattern value="A(B|G(U)|K|L|R|Z)|B(C((N|S)?))|C(A((M)?)|H[HP]|M(X)|O((A|L)?)|T)|D(E|U(R))|F(L)|G(A|R(O)|U(A))|H(I((D)?))|I[ADLN]|J(A(L))|K[SY]|L(A)|M(A|B|D|E((X)?)|I((C)?)|N|O((R)?)|S|T)|N(A(Y)|B|C|D|E|H|J|L((E)?)|M|S|T|V|Y)|O(A(X)|H|K|N|R)|P(A|E|U(E))|Q(C|U(E))|R(I|O(O))|S(C|D|I(N)|K|L(P)|O(N))|T(A[BM]|L(A)|N|X)|U[NT]|V(A|E(R)|T)|W[AIVY]|Y(T|U(C))|Z(A(C))"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Municipio">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="0(0[123456789]|1[0123456789]|2[0123456789]|3[0123456789]|4[0123456789]|5[0123456789]|6[0123456789]|7[0123456789]|8[0123456789]|9[0123456789])|1(0[0123456789]|1[0123456789]|2[0123456789]|3[0123456789]|4[0123456789]|5[0123456789]|6[0123456789]|7[0123456789]|8[0123456789]|9[0123456789])|2(0[0123456789]|1[0123456789]|2[0123456789]|3[0123456789]|4[0123456789]|5[0123456789]|6[0123456789]|7[0123456789]|8[0123456789]|9[0123456789])|3(0[0123456789]|1[0123456789]|2[0123456789]|3[0123456789]|4[0123456789]|5[0123456789]|6[0123456789]|7[0123456789]|8[0123456789]|9[0123456789])|4(0[0123456789]|1[0123456789]|2[0123456789]|3[0123456789]|4[0123456789]|5[0123456789]|6[0123456789]|7[0123456789]|8[0123456789]|9[0123456789])|5(0[0123456789]|1[0123456789]|2[0123456789]|3[0123456789]|4[0123456789]|5[0123456789]|6[0123456789]|7(0))"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="c_Localidad">
    <xs:restriction base="xs:string">
      <xs:whiteSpace value="collapse"/>
      <xs:pattern value="0[123456789]|1[0123456789]|2[0123456789]|3[0123456789]|4[0123456789]|5[0123456789]|6[0126789]"/>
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
