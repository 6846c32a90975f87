"""Sends requests to a running zorbel-servicio and holds every answer to
docs/openapi.yaml: its status must be one the description lists for that
operation, and a JSON body must match that status's schema.

  contrato.py URL TOKEN OPENAPI ejemplos    every operation's example, expecting
                                            its first 2xx status
  contrato.py URL TOKEN OPENAPI errores     bad requests, each with its status,
                                            error code and the field it names

Prints one line per request; exits 1 at the end when any failed."""

import http.client
import json
import re
import socket
import sys
import urllib.parse

import jsonschema
import yaml

url, token, ruta_openapi, modo = sys.argv[1:5]
with open(ruta_openapi, encoding="utf-8") as f:
    api = yaml.safe_load(f)
destino = urllib.parse.urlsplit(url)
fallas = []


def seguir(nodo):
    """The node a $ref points to (#/components/...), followed to the end."""
    while isinstance(nodo, dict) and "$ref" in nodo:
        destino_ref = api
        for parte in nodo["$ref"].lstrip("#/").split("/"):
            destino_ref = destino_ref[parte.replace("~1", "/").replace("~0", "~")]
        nodo = destino_ref
    return nodo


def validador(esquema):
    # The whole description as the root, so that #/components/... resolve.
    raiz = dict(api)
    raiz["$schema"] = "https://json-schema.org/draft/2020-12/schema"
    resolvedor = jsonschema.RefResolver.from_schema(raiz)
    return jsonschema.Draft202012Validator(esquema, resolver=resolvedor)


def pedir(metodo, ruta, cuerpo=None, clave=None, con_token=True, encabezados=None):
    conexion = http.client.HTTPConnection(destino.hostname, destino.port, timeout=120)
    cabeza = dict(encabezados or {})
    if con_token:
        cabeza.setdefault("Authorization", "Bearer " + token)
    if clave is not None:
        cabeza["Idempotency-Key"] = clave
    datos = None
    if cuerpo is not None:
        datos = cuerpo if isinstance(cuerpo, bytes) else json.dumps(cuerpo, ensure_ascii=False).encode()
        cabeza["Content-Type"] = "application/json"
    if datos is not None and len(datos) > 1024 * 1024:
        return pedir_crudo(metodo, ruta, datos, cabeza)
    try:
        conexion.request(metodo, ruta, body=datos, headers=cabeza)
        r = conexion.getresponse()
        return r.status, r.getheader("Content-Type", ""), r.read()
    except (ConnectionError, http.client.HTTPException) as e:
        return 0, "", str(e).encode()
    finally:
        conexion.close()


def pedir_crudo(metodo, ruta, datos, cabeza):
    """An oversized body: the server may answer before reading it and
    close; its answer is read even when sending the rest failed."""
    s = socket.create_connection((destino.hostname, destino.port), timeout=60)
    cabeza = dict(cabeza, Host="%s:%d" % (destino.hostname, destino.port), Connection="close")
    cabeza["Content-Length"] = str(len(datos))
    pedido = ("%s %s HTTP/1.1\r\n" % (metodo, ruta) +
              "".join("%s: %s\r\n" % kv for kv in cabeza.items()) + "\r\n").encode() + datos
    try:
        s.sendall(pedido)
    except OSError:
        pass
    recibido = b""
    try:
        while True:
            trozo = s.recv(65536)
            if not trozo:
                break
            recibido += trozo
    except OSError:
        pass
    s.close()
    cabecera, _, cuerpo = recibido.partition(b"\r\n\r\n")
    lineas = cabecera.decode("latin-1").split("\r\n")
    if not lineas[0].startswith("HTTP/1."):
        return 0, "", b"no answer before the connection closed"
    tipo = next((l.split(":", 1)[1].strip() for l in lineas[1:] if l.lower().startswith("content-type:")), "")
    return int(lineas[0].split()[1]), tipo, cuerpo


def operacion_de(metodo, ruta):
    """The description's operation for a concrete path, and its template."""
    for plantilla, camino in api["paths"].items():
        patron = "^" + re.sub(r"\{[^}]+\}", "[^/]+", plantilla) + "$"
        if re.match(patron, ruta.split("?")[0]) and metodo.lower() in camino:
            return plantilla, camino[metodo.lower()]
    return None, None


def revisar(nombre, metodo, ruta, estado, tipo, cuerpo, esperado):
    """Holds one answer to the description; returns its JSON (or None)."""
    problemas = []
    plantilla, op = operacion_de(metodo, ruta)
    datos = None
    if op is None:
        problemas.append("no operation for %s %s in the description" % (metodo, ruta))
    elif str(estado) not in op["responses"]:
        problemas.append("status %d is not documented for %s %s" % (estado, metodo, plantilla))
    else:
        respuesta = seguir(op["responses"][str(estado)])
        contenido = respuesta.get("content", {})
        tipo_base = tipo.split(";")[0].strip()
        if contenido and tipo_base not in contenido:
            problemas.append("Content-Type %r is not among %s" % (tipo, list(contenido)))
        elif tipo_base == "application/json":
            try:
                datos = json.loads(cuerpo)
            except ValueError:
                problemas.append("the body is not JSON")
            else:
                errores = sorted(validador(contenido[tipo_base]["schema"]).iter_errors(datos),
                                 key=lambda e: list(e.absolute_path))
                for e in errores[:3]:
                    problemas.append("at /%s: %s" % ("/".join(map(str, e.absolute_path)), e.message[:200]))
    if esperado is not None and estado != esperado:
        problemas.insert(0, "HTTP %d, expected %d" % (estado, esperado))
    texto = cuerpo[:300].decode("utf-8", "replace") if tipo.startswith(("application/json", "text/")) else "%d bytes" % len(cuerpo)
    if problemas:
        fallas.append(nombre)
        print("FAIL %s: %s %s -> %d %s\n  %s" % (nombre, metodo, ruta, estado, texto, "\n  ".join(problemas)))
    else:
        print("ok   %s: %s %s -> %d" % (nombre, metodo, ruta, estado))
    return datos


def primer_2xx(op):
    return min(int(s) for s in op["responses"] if s.startswith("2"))


def ejemplos():
    """Every operation's example, in an order the demo's data allows: the
    issuing POSTs (the invoice twice, for the cancellation's A2), then the
    rest. Each is checked against its first documented 2xx status."""
    emision, resto = [], []
    for plantilla, camino in api["paths"].items():
        for metodo, op in camino.items():
            parametros = [seguir(p) for p in op.get("parameters", [])]
            ruta, consulta = plantilla, {}
            for p in parametros:
                if p["in"] == "path":
                    ruta = ruta.replace("{%s}" % p["name"], urllib.parse.quote(str(p["example"])))
                elif p["in"] == "query":
                    consulta[p["name"]] = p["example"]
            if consulta:
                ruta += "?" + urllib.parse.urlencode(consulta)
            con_clave = any(p["in"] == "header" and p["name"] == "Idempotency-Key" for p in parametros)
            cuerpo = None
            if "requestBody" in op:
                cuerpo = op["requestBody"]["content"]["application/json"]["example"]
            pedido = dict(nombre=op["operationId"], metodo=metodo.upper(), ruta=ruta, cuerpo=cuerpo,
                          con_clave=con_clave, con_token=op.get("security", api["security"]) != [],
                          esperado=primer_2xx(op))
            (emision if con_clave else resto).append(pedido)
    emision.insert(1, dict(emision[0], nombre=emision[0]["nombre"] + "-2"))
    for p in emision + resto:
        estado, tipo, cuerpo = pedir(p["metodo"], p["ruta"], p["cuerpo"],
                                     clave="ejemplo-" + p["nombre"] if p["con_clave"] else None,
                                     con_token=p["con_token"])
        revisar(p["nombre"], p["metodo"], p["ruta"], estado, tipo, cuerpo, p["esperado"])


def errores():
    """Bad requests: each answered with its status and error code, its
    sentence naming what was wrong."""
    ejemplo = api["paths"]["/v1/facturas"]["post"]["requestBody"]["content"]["application/json"]["example"]
    linea = dict(ejemplo["lineas"][0])

    def con(**cambios):
        return dict(ejemplo, **cambios)

    casos = [
        # name, method, path, body, key, token, status, error code, text in the sentence
        ("bad JSON", "POST", "/v1/facturas", b'{"cliente": {"rfc": "XOJI740919U48"', "k-json", True,
         400, "json_invalido", None),
        ("not an object", "POST", "/v1/facturas", b"[1, 2]", "k-arreglo", True, 400, None, None),
        ("unknown field", "POST", "/v1/facturas", con(colorr="rojo"), "k-campo", True,
         400, "campo_desconocido", "colorr"),
        ("unknown field in a line", "POST", "/v1/facturas", con(lineas=[dict(linea, lote="L1")]), "k-lote",
         True, 400, "campo_desconocido", "lote"),
        ("unknown field in a payment", "POST", "/v1/pagos",
         {"forma": "03", "abonos": [{"folio": "A1", "importe": "1", "banco": "X"}]}, "k-banco", True,
         400, "campo_desconocido", "banco"),
        ("wrong type", "POST", "/v1/facturas", con(lineas=[dict(linea, cantidad=True)]), "k-tipo", True,
         400, "campo_invalido", "cantidad"),
        ("wrong type of the customer", "POST", "/v1/facturas", con(cliente="XOJI740919U48"), "k-cliente",
         True, 400, "campo_invalido", "cliente"),
        ("missing customer", "POST", "/v1/facturas", {"lineas": ejemplo["lineas"]}, "k-falta", True,
         400, "falta_campo", "cliente"),
        ("missing payment form", "POST", "/v1/pagos", {"abonos": [{"folio": "A1", "importe": "1"}]},
         "k-forma", True, 400, "falta_campo", "forma"),
        ("a separator in a key", "POST", "/v1/facturas", con(lineas=[dict(linea, clave="P001;9")]), "k-sep",
         True, 400, None, None),
        ("no Idempotency-Key", "POST", "/v1/facturas", ejemplo, None, True,
         400, "falta_clave_idempotencia", "Idempotency-Key"),
        ("too long an Idempotency-Key", "POST", "/v1/facturas", ejemplo, "k" * 201, True,
         400, "falta_clave_idempotencia", None),
        ("body over 1 MB", "POST", "/v1/facturas", b'{"x":"' + b"a" * (1024 * 1024) + b'"}', "k-grande",
         True, 413, "cuerpo_grande", None),
        ("unknown folio", "GET", "/v1/documentos/A999", None, None, True, 404, "no_encontrado", None),
        ("unknown path", "GET", "/v1/otra-cosa", None, None, True, 404, "no_encontrado", None),
        ("no token", "GET", "/v1/pendientes", None, None, False, 401, "no_autorizado", None),
    ]
    for nombre, metodo, ruta, cuerpo, clave, con_token, estado_esperado, codigo, texto in casos:
        estado, tipo, resp = pedir(metodo, ruta, cuerpo, clave=clave, con_token=con_token)
        if estado == 0 and estado_esperado == 413:
            fallas.append(nombre)
            print("FAIL %s: the connection was closed without the 413 answer: %s" % (nombre, resp.decode()))
            continue
        if operacion_de(metodo, ruta)[1] is None:
            # A path the description does not have: only the error object.
            datos = json.loads(resp) if tipo.startswith("application/json") else None
            ok = estado == estado_esperado and datos is not None
            if ok:
                errores_esquema = list(validador({"$ref": "#/components/schemas/Error"}).iter_errors(datos))
                ok = not errores_esquema
            print(("ok   " if ok else "FAIL ") + "%s: %s %s -> %d %s" % (nombre, metodo, ruta, estado, resp[:200].decode("utf-8", "replace")))
            if not ok:
                fallas.append(nombre)
        else:
            datos = revisar(nombre, metodo, ruta, estado, tipo, resp, estado_esperado)
        if datos is None or nombre in fallas:
            continue
        if codigo and datos.get("error") != codigo:
            fallas.append(nombre)
            print("FAIL %s: error %r, expected %r" % (nombre, datos.get("error"), codigo))
        elif texto and texto not in datos.get("mensaje", ""):
            fallas.append(nombre)
            print("FAIL %s: the sentence does not name %r: %s" % (nombre, texto, datos.get("mensaje")))
        elif estado_esperado == 400 and datos.get("salida") != 2:
            fallas.append(nombre)
            print("FAIL %s: salida %r, not 2 (a bad call)" % (nombre, datos.get("salida")))

    # A wrong token: 401; more than 10 within a minute from one address: 429.
    encabezado = {"Authorization": "Bearer " + "0" * 64}
    vistos = []
    for i in range(12):
        estado, tipo, resp = pedir("GET", "/v1/pendientes", con_token=False, encabezados=encabezado)
        vistos.append(estado)
        if i == 0:
            revisar("wrong token", "GET", "/v1/pendientes", estado, tipo, resp, 401)
    # The request without a token above failed too: 429 from the 11th
    # failure within the minute on, and only then.
    primero = vistos.index(429) if 429 in vistos else len(vistos)
    if not 9 <= primero <= 10 or vistos[:primero] != [401] * primero or set(vistos[primero:]) != {429}:
        fallas.append("failed authentications")
        print("FAIL failed authentications: statuses %s, expected 401 until the 11th failure, then 429" % vistos)
    else:
        revisar("too many failed authentications", "GET", "/v1/pendientes", estado, tipo, resp, 429)


{"ejemplos": ejemplos, "errores": errores}[modo]()
print("%d failed" % len(fallas) if fallas else "every answer as the description says")
sys.exit(1 if fallas else 0)
