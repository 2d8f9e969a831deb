-- Demo data: two small depots with halls, aisles and positions (some placed, some not), notes,
-- stock balances, the lookup codes and the menu task. The large depot, its articles and the
-- users (their passwords salted at creation) are written by schema/depositodemo.cpp and
-- schema/basedemo.cpp.

-- The demo lays out four levels: hall, aisle, position and rack level.
UPDATE TA_CONFIGURACION SET Valor = '1' WHERE Clave = 'LAYOUT_NIVEL4';
UPDATE TA_CONFIGURACION SET Valor = 'NIVEL' WHERE Clave = 'TIT_LAYOUT_NIVEL_4';
UPDATE TA_CONFIGURACION SET Valor = 'NIVELES' WHERE Clave = 'PLURAL_LAYOUT_NIVEL_4';

INSERT INTO TA_DEPOSITO (IDDEPOSITO, DESCRIPCION, UNIDAD, POSX, POSY, WIDTH, HEIGHT, COLOR, IMAGEN) VALUES
    ('0001', 'Deposito Central', 'UN', 10, 10, 420, 300, 13041663, ''),
    ('0002', 'Deposito Norte', 'UN', NULL, NULL, NULL, NULL, NULL, NULL);

-- Codes: hall (1 character), aisle (+1), position (+1). Halls and aisles group (TITULO 1).
INSERT INTO MA_POSICIONES (IDDEPOSITO, IDPOSICION, DESCRIPCION, CAPACIDAD, IDUNIDAD, IDRUBRO, IDTIPO, IDFAMILIA,
        IDARTICULO, ORDENINGRESO, HABILITADO, PICKING, TITULO, POSX, POSY, WIDTH, HEIGHT, COLOR, IMAGEN) VALUES
    ('0001', 'A',   'Nave A',              NULL, 'UN', NULL, NULL, NULL,   NULL,     1, 1, 0, 1, 20,  20,  180, 120, 8454143, ''),
    ('0001', 'B',   'Nave B',              NULL, 'UN', NULL, NULL, NULL,   NULL,     2, 1, 0, 1, NULL, NULL, NULL, NULL, NULL, NULL),
    ('0001', 'A1',  'Calle A1',            NULL, 'UN', NULL, NULL, NULL,   NULL,     1, 1, 0, 1, 15,  15,  70,  50,  16744576, ''),
    ('0001', 'A2',  'Calle A2',            NULL, 'UN', NULL, NULL, NULL,   NULL,     2, 1, 0, 1, 0,   0,   0,   0,   0,  ''),
    ('0001', 'B1',  'Calle B1',            NULL, 'UN', NULL, NULL, NULL,   NULL,     1, 1, 0, 1, NULL, NULL, NULL, NULL, NULL, NULL),
    ('0001', 'A1A', 'Posicion A1A',        1000, 'UN', '01', NULL, NULL,   NULL,     1, 1, 1, 0, 10,  10,  60,  40,  65280, ''),
    ('0001', 'A1B', 'Posicion A1B',        500,  'KG', NULL, NULL, '0101', NULL,     2, 1, 0, 0, 80,  10,  60,  40,  255, ''),
    ('0001', 'A1C', 'Posicion A1C',        NULL, 'UN', NULL, NULL, NULL,   'ART002', 3, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL),
    ('0001', 'A2A', 'Posicion A2A',        200,  'CJ', NULL, 'M1', NULL,   NULL,     1, 1, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL),
    ('0001', 'B1A', 'Posicion B1A',        NULL, 'UN', NULL, NULL, NULL,   NULL,     1, 1, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL),
    ('0002', 'N',   'Nave Norte',          NULL, 'UN', NULL, NULL, NULL,   NULL,     1, 1, 0, 1, 30,  30,  150, 100, 12632256, ''),
    ('0002', 'S',   'Nave Sur',            NULL, 'UN', NULL, NULL, NULL,   NULL,     2, 1, 0, 1, NULL, NULL, NULL, NULL, NULL, NULL),
    ('0002', 'N1',  'Calle N1',            NULL, 'UN', NULL, NULL, NULL,   NULL,     1, 1, 0, 1, NULL, NULL, NULL, NULL, NULL, NULL),
    ('0002', 'N1A', 'Posicion N1A',        300,  'UN', NULL, NULL, NULL,   NULL,     1, 1, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL),
    ('0002', 'N1B', 'Posicion N1B',        300,  'UN', NULL, NULL, NULL,   NULL,     2, 1, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL);

INSERT INTO MA_POSICIONES_NOTAS (IDDEPOSITO, IDPOSICION, POSX, POSY, NOTA, WIDTH, HEIGHT, COLOR) VALUES
    ('0001', NULL, 250, 330, 'Entrada principal', 120, 30, 12648447),
    ('0001', 'A',  200, 10,  'Zona de carga', 90, 40, 12648447),
    ('0001', 'A1', NULL, NULL, 'Pasillo frio', NULL, NULL, NULL),
    ('0002', NULL, 0, 0, 'Acceso por calle lateral', 0, 0, 0);

INSERT INTO AC_SALDOSLAYOUT (IDDEPOSITO, IDPOSICION, IDARTICULO, SALDOPOSICION) VALUES
    ('0001', 'A1A', 'ART001', 10),
    ('0001', 'A1A', 'ART002', 5.5),
    ('0001', 'A1B', 'ART001', 20),
    ('0001', 'A2A', 'ART003', 4),
    ('0002', 'N1A', 'ART001', 7);

INSERT INTO TA_UNIDAD (IdUnidad, Descripcion) VALUES ('UN', 'Unidades'), ('KG', 'Kilogramos'), ('CJ', 'Cajas'),
    ('LT', 'Litros'), ('PA', 'Pallets'), ('BU', 'Bultos');
INSERT INTO TA_RUBROS (IdRubro, Descripcion) VALUES ('01', 'Alimentos'), ('02', 'Bebidas'), ('03', 'Limpieza'),
    ('04', 'Perfumeria'), ('05', 'Lacteos'), ('06', 'Congelados');
-- Brands.
INSERT INTO TA_TIPOARTICULO (IdTipo, Descripcion) VALUES ('M1', 'Marca Uno'), ('M2', 'Marca Dos'),
    ('M3', 'Molino del Sur'), ('M4', 'Pastas Don Aurelio'), ('M5', 'Granja Los Alamos'), ('M6', 'Huerta Serrana'),
    ('M7', 'Dorado'), ('M8', 'Horno Criollo'), ('M9', 'Burbuja'), ('M10', 'Manantial Andino'), ('M11', 'Citrica'),
    ('M12', 'Cerveceria del Puerto'), ('M13', 'Bodega Las Piedras'), ('M14', 'Brillante'), ('M15', 'Aroma Hogar'),
    ('M16', 'Suavecito'), ('M17', 'Fresca Piel'), ('M18', 'Sonrisa'), ('M19', 'Tambo La Esperanza'),
    ('M20', 'Quesos del Valle'), ('M21', 'Polar'), ('M22', 'Heladeria Alpina');
-- Families in two levels: two digits, then two more under them.
INSERT INTO TA_FAMILIAS (IdFamilia, Descripcion) VALUES
    ('01', 'Alimentos secos'), ('0101', 'Harinas'), ('0102', 'Fideos y pastas'), ('0103', 'Arroz y legumbres'),
    ('0104', 'Conservas'), ('0105', 'Aceites y aderezos'), ('0106', 'Galletitas'),
    ('02', 'Bebidas'), ('0201', 'Gaseosas'), ('0202', 'Aguas'), ('0203', 'Jugos'), ('0204', 'Cervezas'), ('0205', 'Vinos'),
    ('03', 'Limpieza'), ('0301', 'Detergentes'), ('0302', 'Lavandinas'), ('0303', 'Limpiadores'), ('0304', 'Papeles'),
    ('04', 'Perfumeria'), ('0401', 'Jabones'), ('0402', 'Shampoo'), ('0403', 'Cuidado dental'),
    ('05', 'Lacteos'), ('0501', 'Leches'), ('0502', 'Yogures'), ('0503', 'Quesos'),
    ('06', 'Congelados'), ('0601', 'Carnes congeladas'), ('0602', 'Vegetales congelados'), ('0603', 'Helados');
INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdRubro, IdTipo, IdFamilia, IdUnidad, PUNTOPEDIDO, Stock, SUSPENDIDO, PRECIO1, PRECIO2) VALUES
    ('ART001', 'Harina 000 1 kg', '01', 'M1', '0101', 'UN', 10, 37, 0, 120.5, 130),
    ('ART002', 'Agua mineral 2 l', '02', 'M2', '0201', 'UN', 0, 5.5, 0, 80, 85),
    ('ART003', 'Gaseosa cola 1,5 l', '02', 'M2', '0201', 'CJ', 10, 4, 1, 150, 160);
INSERT INTO TA_UNIDADNEGOCIO (codigo, Descripcion, razon_social, Cuit, PDV) VALUES
    ('   1', 'Casa central', 'Empresa Demo S.A.', '30-00000000-0', '0001');
INSERT INTO TA_CCOSTO (CODIGO, DESCRIPCION) VALUES ('100', 'Administracion');
INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, Imputable) VALUES ('1', 'Activo', 0), ('100', 'Caja', 1);

INSERT INTO TA_MENU (Clave, Proceso, Nombre) VALUES ('LAYOUT', 'layoutdepositos', 'Diagrama de Layout');
INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('DEMO', 'LAYOUT'), ('OPERADOR', 'LAYOUT');
